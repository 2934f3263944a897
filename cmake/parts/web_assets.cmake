# The page, built by Vite from web/ and embedded brotli-compressed into a generated table
# (generated/page_assets.cpp). The table goes into the programs that serve the page (the varduna
# executable, its window test build and the test server) as the object library
# varduna_page_assets, never into varduna_core. Without web/package.json, or with the
# shell switched off, a small built-in page of our own is embedded instead.
set(VARDUNA_PAGE_TABLE ${CMAKE_BINARY_DIR}/generated/page_assets.cpp)
set(VARDUNA_WEB_DIR ${CMAKE_SOURCE_DIR}/web)

if(VARDUNA_BUILD_SHELL AND EXISTS ${VARDUNA_WEB_DIR}/package.json)
  find_program(VARDUNA_NPM npm REQUIRED)
  set(VARDUNA_PAGE_DIST ${CMAKE_BINARY_DIR}/web-dist)
  # npm ci only when node_modules is missing or package-lock.json changed (checked on every build).
  add_custom_target(web_node_modules
    COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${VARDUNA_WEB_DIR} -DNPM=${VARDUNA_NPM}
            -DSTAMP=${CMAKE_BINARY_DIR}/web-node-modules.stamp
            -P ${CMAKE_SOURCE_DIR}/cmake/npm_ci_if_needed.cmake
    BYPRODUCTS ${CMAKE_BINARY_DIR}/web-node-modules.stamp
    COMMENT "Checking the page's npm packages")
  file(GLOB_RECURSE VARDUNA_WEB_SOURCES CONFIGURE_DEPENDS
    ${VARDUNA_WEB_DIR}/src/* ${VARDUNA_WEB_DIR}/public/* ${VARDUNA_WEB_DIR}/index.html
    ${VARDUNA_WEB_DIR}/*.json ${VARDUNA_WEB_DIR}/*.ts ${VARDUNA_WEB_DIR}/*.js ${VARDUNA_WEB_DIR}/*.mjs
    ${VARDUNA_WEB_DIR}/*.cjs)
  list(FILTER VARDUNA_WEB_SOURCES EXCLUDE REGEX "/web/(node_modules|dist)/")
  add_custom_command(OUTPUT ${VARDUNA_PAGE_DIST}/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VARDUNA_PAGE_DIST}
    COMMAND ${VARDUNA_NPM} run build -- --outDir ${VARDUNA_PAGE_DIST} --emptyOutDir
    WORKING_DIRECTORY ${VARDUNA_WEB_DIR}
    DEPENDS ${VARDUNA_WEB_SOURCES} web_node_modules ${CMAKE_BINARY_DIR}/web-node-modules.stamp
    COMMENT "Building the page (npm run build)"
    VERBATIM)
  set(VARDUNA_PAGE_INPUT ${VARDUNA_PAGE_DIST})
  set(VARDUNA_PAGE_INPUT_DEPENDS ${VARDUNA_PAGE_DIST}/index.html)
else()
  set(VARDUNA_PAGE_INPUT ${CMAKE_SOURCE_DIR}/cmake/fallback_page)
  file(GLOB VARDUNA_PAGE_INPUT_DEPENDS CONFIGURE_DEPENDS ${VARDUNA_PAGE_INPUT}/*)
endif()

add_custom_command(OUTPUT ${VARDUNA_PAGE_TABLE}
  COMMAND embed-assets ${VARDUNA_PAGE_TABLE} ${VARDUNA_PAGE_INPUT}
  DEPENDS embed-assets ${VARDUNA_PAGE_INPUT_DEPENDS}
  COMMENT "Embedding the page"
  VERBATIM)
# Compiled once, here beside the rule that makes it: a Makefile build knows how to make a generated
# source only in the folder that defines its rule, so the programs elsewhere link this library.
add_library(varduna_page_assets OBJECT ${VARDUNA_PAGE_TABLE})
target_link_libraries(varduna_page_assets PUBLIC varduna_core)

# The tool targets exist only after this file has been included: wire them at the end.
function(varduna_wire_page_assets)
  pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
  # The generator needs brotli's encoder only, not the core library; so it can run early.
  set_property(TARGET embed-assets PROPERTY LINK_LIBRARIES PkgConfig::BROTLIENC)
  target_link_libraries(varduna-test-server PRIVATE varduna_page_assets)
  add_test(NAME ShellTestServer.PageCallsEventsAndFiles
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/shell/test_server_test.py $<TARGET_FILE:varduna-test-server>)
  set_tests_properties(ShellTestServer.PageCallsEventsAndFiles PROPERTIES TIMEOUT 120)
  # The asset tests compress their own small table.
  target_link_libraries(test_shell PRIVATE PkgConfig::BROTLIENC)
endfunction()
cmake_language(DEFER CALL varduna_wire_page_assets)

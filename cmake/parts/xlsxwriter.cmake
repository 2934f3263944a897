# libxlsxwriter 1.1.4, compiled from Debian's own source package (fetched by scripts/install-deps
# into a cache folder and linked as .deps/libxlsxwriter) with the library's own build and the options
# that matter here: USE_DTOA_LIBRARY writes every number cell as the shortest text that reads back
# as the same double, whatever the locale (the packaged build writes 16 significant digits), and
# USE_FMEMOPEN keeps image data in memory. Static, with the system's zlib and minizip as Debian's
# package has them.
set(VARDUNA_XLSXWRITER_SOURCE_DIR ${CMAKE_SOURCE_DIR}/.deps/libxlsxwriter
    CACHE PATH "libxlsxwriter 1.1.4 source tree (Debian's source package, fetched by scripts/install-deps)")

function(varduna_add_xlsxwriter source_dir)
  set(header ${source_dir}/include/xlsxwriter.h)
  if(NOT EXISTS ${header})
    message(FATAL_ERROR "The libxlsxwriter source is missing at ${source_dir}: run scripts/install-deps, which "
                        "fetches Debian's source package, or set VARDUNA_XLSXWRITER_SOURCE_DIR to such a tree.")
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} version_line REGEX "^#define LXW_VERSION ")
  if(NOT version_line MATCHES "\"1\\.1\\.4\"")
    message(FATAL_ERROR "${source_dir} is not libxlsxwriter 1.1.4 (${version_line}): run scripts/install-deps.")
  endif()
  if(NOT EXISTS ${source_dir}/third_party/dtoa/emyg_dtoa.c)
    message(FATAL_ERROR "${source_dir} lacks the bundled dtoa (third_party/dtoa) that exact numbers need.")
  endif()

  # The library's options; set here, in the function's scope, they reach only its directory.
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)  # option() takes these values instead of its defaults
  set(BUILD_SHARED_LIBS OFF)
  set(BUILD_TESTS OFF)
  set(BUILD_EXAMPLES OFF)
  set(USE_SYSTEM_MINIZIP ON)
  set(USE_DTOA_LIBRARY ON)
  set(USE_FMEMOPEN ON)
  set(CMAKE_MESSAGE_LOG_LEVEL WARNING)  # its configure chatter
  add_subdirectory(${source_dir} ${CMAKE_BINARY_DIR}/libxlsxwriter EXCLUDE_FROM_ALL SYSTEM)

  # Our warning options are for our code; the sanitizer options stay.
  get_target_property(options xlsxwriter COMPILE_OPTIONS)
  list(REMOVE_ITEM options -Wall -Wextra -Werror)
  set_target_properties(xlsxwriter PROPERTIES COMPILE_OPTIONS "${options}" INTERFACE_SOURCES "")
  target_compile_options(xlsxwriter PRIVATE -w)
endfunction()

varduna_add_xlsxwriter(${VARDUNA_XLSXWRITER_SOURCE_DIR})
target_link_libraries(varduna_core PUBLIC xlsxwriter)

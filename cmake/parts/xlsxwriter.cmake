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

  # Our warning options are for our code; the sanitizer options stay. Users see the headers as the
  # package installs them (<xlsxwriter.h>), not the library's inner folder with names such as
  # "utility.h", nor its header list.
  get_target_property(options xlsxwriter COMPILE_OPTIONS)
  list(REMOVE_ITEM options -Wall -Wextra -Werror)
  set_target_properties(xlsxwriter PROPERTIES COMPILE_OPTIONS "${options}" INTERFACE_SOURCES ""
                                              INTERFACE_INCLUDE_DIRECTORIES ${source_dir}/include)
  target_compile_options(xlsxwriter PRIVATE -w)

  # The bundled dtoa rounds its last fraction digit with kPow10[-kappa] from a table of ten powers of
  # ten, while -kappa goes well past 9 for numbers such as 0.1 + 0.2: it reads past the table (the
  # sanitizer build stops there). The copy compiled instead has the twenty powers that fit 64 bits
  # and a guard, as RapidJSON's copy of the same Grisu2 code has; Debian's tree stays as shipped.
  set(dtoa ${source_dir}/third_party/dtoa/emyg_dtoa.c)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dtoa})
  file(READ ${dtoa} code)
  set(short_table "static const uint32_t kPow10[] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000 };")
  set(unguarded_use "wp_w.f * kPow10[-kappa]")
  string(FIND "${code}" "${short_table}" table_at)
  string(FIND "${code}" "${unguarded_use}" use_at)
  if(table_at EQUAL -1 OR use_at EQUAL -1)
    message(FATAL_ERROR "${dtoa} is not the dtoa of libxlsxwriter 1.1.4: its table of powers of ten was not found.")
  endif()
  string(REPLACE "${short_table}"
    "static const uint64_t kPow10[] = { 1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL };"
    code "${code}")
  string(REPLACE "${unguarded_use}" "(-kappa < 20 ? wp_w.f * kPow10[-kappa] : 0)" code "${code}")
  set(bounded_dtoa ${CMAKE_BINARY_DIR}/libxlsxwriter/bounded/emyg_dtoa.c)
  file(WRITE ${bounded_dtoa}.new "${code}")
  configure_file(${bounded_dtoa}.new ${bounded_dtoa} COPYONLY)  # touched only when it changes
  get_target_property(sources xlsxwriter SOURCES)
  list(REMOVE_ITEM sources third_party/dtoa/emyg_dtoa.c ${dtoa})
  set_target_properties(xlsxwriter PROPERTIES SOURCES "${sources};${bounded_dtoa}")
  target_include_directories(xlsxwriter PRIVATE ${source_dir}/third_party/dtoa)
endfunction()

varduna_add_xlsxwriter(${VARDUNA_XLSXWRITER_SOURCE_DIR})
target_link_libraries(varduna_core PUBLIC xlsxwriter)

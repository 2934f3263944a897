# The label template package: the files under src/sevk/label_template/ are zipped (deflate, fixed
# entry order and time) and embedded as a byte table in a generated source of varduna_core.
# Included by the top CMakeLists.txt; run again with `cmake -P` as the build step that makes them.

set(LABEL_TEMPLATE_ENTRIES
  "[Content_Types].xml"
  "_rels/.rels"
  "word/document.xml"
  "word/_rels/document.xml.rels"
  "word/theme/theme1.xml"
  "word/settings.xml"
  "customXml/item1.xml"
  "customXml/itemProps1.xml"
  "word/styles.xml"
  "word/webSettings.xml"
  "word/fontTable.xml"
  "docProps/core.xml"
  "docProps/app.xml"
  "customXml/_rels/item1.xml.rels")

if(CMAKE_SCRIPT_MODE_FILE)
  # Build step: run with the template folder as working directory, OUT_ZIP and OUT_CPP defined.
  file(ARCHIVE_CREATE OUTPUT "${OUT_ZIP}" PATHS ${LABEL_TEMPLATE_ENTRIES}
       FORMAT zip MTIME "2026-01-05 08:00:00")
  file(READ "${OUT_ZIP}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  file(WRITE "${OUT_CPP}"
    "// Generated from src/sevk/label_template/ by cmake/parts/label_template.cmake.\n"
    "#include <cstdint>\n#include <span>\n\n"
    "namespace varduna::sevk {\n\n"
    "namespace {\nconst std::uint8_t package_bytes[${byte_count}] = {\n${bytes}\n};\n}  // namespace\n\n"
    "std::span<const std::uint8_t> label_template_package() { return package_bytes; }\n\n"
    "}  // namespace varduna::sevk\n")
  return()
endif()

set(label_template_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/sevk/label_template)
set(label_template_zip ${CMAKE_CURRENT_BINARY_DIR}/generated/label_template.docx)
set(label_template_cpp ${CMAKE_CURRENT_BINARY_DIR}/generated/label_template_package.cpp)
list(TRANSFORM LABEL_TEMPLATE_ENTRIES PREPEND "${label_template_dir}/" OUTPUT_VARIABLE label_template_files)
add_custom_command(
  OUTPUT ${label_template_cpp} ${label_template_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -DOUT_ZIP=${label_template_zip} -DOUT_CPP=${label_template_cpp}
          -P ${CMAKE_CURRENT_LIST_FILE}
  WORKING_DIRECTORY ${label_template_dir}
  DEPENDS ${label_template_files} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Embedding the label template package"
  VERBATIM)
target_sources(varduna_core PRIVATE ${label_template_cpp})

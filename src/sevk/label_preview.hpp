// Label preview: Word renders the first page of a label document into a PNG beside it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/paths.hpp"

namespace varduna::sevk {

// The picture beside the document: its extension replaced by "png", or "png" added when it has none.
std::string picture_path_for(std::string_view document_path, platform::PathRules rules = platform::native_path_rules);

// The PDF written when Word leaves no picture: every ".png" of the picture path replaced by ".pdf".
std::string fallback_pdf_path(std::string_view picture_path);

// The preview script for one document and its picture path.
std::string label_preview_script(std::string_view document_path, std::string_view picture_path);

// The command: the picture path of the folder's first .docx document (or of the document given),
// or the message of the failure.
std::expected<std::string, std::string> preview_label(std::string_view path);

}  // namespace varduna::sevk

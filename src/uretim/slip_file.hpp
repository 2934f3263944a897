// Slip file names and the two saves: next to the shipping list, and a copy into the history folder.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/workbook_writer.hpp"

namespace varduna::uretim {

// Where the slips are kept when no history folder was chosen (the reports share it).
inline constexpr std::string_view default_history_folder = "G:\\Drive'ım\\Varduna\\ÜRETİM\\geçmiş";

// The first free slip name of the day in the folder: "uretim_{date}.xlsx", then "_1" up to "_999",
// then the time of day. Reads the file system only.
std::string next_slip_path(std::string_view folder, std::string_view date_text);

std::string output_save_error_text(std::string_view path, std::string_view error);
std::string history_save_error_text(std::string_view path, std::string_view error);

struct SavedSlip {
    std::string output_path;
    std::string history_path;
};

// Chooses both paths (creating the history folder), then saves the output file and the history
// copy, each as a new file: when another program claims a chosen name first, the next name of the
// day is taken, and the reply names the files this run wrote. When both texts name one folder
// (as the file system tells), the output file is the history copy as well, named twice.
std::expected<SavedSlip, std::string> save_slip(platform::WorkbookWriter& workbook, std::string_view output_folder,
                                                const std::optional<std::string>& history_folder);

}  // namespace varduna::uretim

#include "uretim/slip_file.hpp"

#include <cstdio>

#include "platform/exclusive_file.hpp"
#include "platform/files.hpp"
#include "platform/folder_identity.hpp"
#include "platform/local_time.hpp"
#include "platform/paths.hpp"

namespace varduna::uretim {

namespace {

// Slip name number `attempt` of the day in the folder, in the order the names are tried: the plain
// name, "_1" to "_999", then the time of day; none after that.
std::optional<std::string> slip_path_at(std::string_view folder, std::string_view date_text, std::size_t attempt) {
    const std::string base = "uretim_" + std::string(date_text);
    if (attempt == 0) return platform::join(folder, base + ".xlsx");
    if (attempt <= 999) return platform::join(folder, base + "_" + std::to_string(attempt) + ".xlsx");
    if (attempt == 1000) return platform::join(folder, base + "_" + platform::local_now().time_compact() + ".xlsx");
    return std::nullopt;
}

std::size_t first_free_slip_name(std::string_view folder, std::string_view date_text) {
    std::size_t attempt = 0;
    while (attempt < 1000 && platform::path_exists(*slip_path_at(folder, date_text, attempt))) ++attempt;
    return attempt;
}

// The names of the day from the chosen one on: another program may claim it first.
platform::PathSequence slip_paths_from(std::string_view folder, std::string_view date_text, std::size_t first) {
    return [folder = std::string(folder), date_text = std::string(date_text), first](std::size_t attempt) {
        return slip_path_at(folder, date_text, first + attempt);
    };
}

}  // namespace

std::string next_slip_path(std::string_view folder, std::string_view date_text) {
    return *slip_path_at(folder, date_text, first_free_slip_name(folder, date_text));
}

std::string output_save_error_text(std::string_view path, std::string_view error) {
    return "Dosya kaydedilemedi.\nDosya: " + std::string(path) + "\nDetay: " + std::string(error) +
           "\nNot: Dosya Excel'de aciksa kapatip tekrar deneyin.";
}

std::string history_save_error_text(std::string_view path, std::string_view error) {
    return "Gecmis dosya kaydedilemedi.\nDosya: " + std::string(path) + "\nDetay: " + std::string(error) +
           "\nNot: Dosya Excel'de aciksa kapatip tekrar deneyin.";
}

std::expected<SavedSlip, std::string> save_slip(platform::WorkbookWriter& workbook, std::string_view output_folder,
                                                const std::optional<std::string>& history_folder) {
    // Read again: a run across midnight names its files after the later date.
    const std::string date_text = platform::local_now().date.compact();
    const std::size_t output_first = first_free_slip_name(output_folder, date_text);
    SavedSlip saved{.output_path = *slip_path_at(output_folder, date_text, output_first), .history_path = {}};

    const std::string history = history_folder ? *history_folder : std::string(default_history_folder);
    // An empty folder text means the working folder, which is there already.
    if (auto created = history.empty() ? std::expected<void, std::string>{} : platform::create_folders(history);
        !created)
        return std::unexpected("Gecmis klasoru olusturulamadi.\nKlasor: " + history + "\nDetay: " + created.error());
    const std::size_t history_first = first_free_slip_name(history, date_text);
    saved.history_path = *slip_path_at(history, date_text, history_first);

    const auto content = workbook.bytes();
    if (!content) return std::unexpected(output_save_error_text(saved.output_path, content.error()));
    const auto output = platform::publish_new_file(*content, slip_paths_from(output_folder, date_text, output_first));
    if (!output) return std::unexpected(output_save_error_text(output.error().path, output.error().detail));
    saved.output_path = *output;
    // One folder, however each text writes it: the output file is the history copy as well, and a
    // second copy there would be counted again by the later runs and the reports.
    if (platform::same_folder(output_folder, history)) {
        saved.history_path = saved.output_path;
    } else {
        const auto copy = platform::publish_new_file(*content, slip_paths_from(history, date_text, history_first));
        if (!copy) return std::unexpected(history_save_error_text(copy.error().path, copy.error().detail));
        saved.history_path = *copy;
    }

    std::printf("\nTamamlandi: %s\nGecmise kaydedildi: %s\n", saved.output_path.c_str(), saved.history_path.c_str());
    std::fflush(stdout);
    return saved;
}

}  // namespace varduna::uretim

#include "uretim/slip_file.hpp"

#include <cstdio>

#include "platform/files.hpp"
#include "platform/local_time.hpp"
#include "platform/paths.hpp"

namespace varduna::uretim {

std::string next_slip_path(std::string_view folder, std::string_view date_text) {
    const std::string base = "uretim_" + std::string(date_text);
    std::string path = platform::join(folder, base + ".xlsx");
    if (!platform::path_exists(path)) return path;
    for (int n = 1; n <= 999; ++n) {
        path = platform::join(folder, base + "_" + std::to_string(n) + ".xlsx");
        if (!platform::path_exists(path)) return path;
    }
    return platform::join(folder, base + "_" + platform::local_now().time_compact() + ".xlsx");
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
    SavedSlip saved;
    saved.output_path = next_slip_path(output_folder, date_text);

    const std::string history = history_folder ? *history_folder : std::string(default_history_folder);
    // An empty folder text means the working folder, which is there already.
    if (auto created = history.empty() ? std::expected<void, std::string>{} : platform::create_folders(history);
        !created)
        return std::unexpected("Gecmis klasoru olusturulamadi.\nKlasor: " + history + "\nDetay: " + created.error());
    saved.history_path = next_slip_path(history, date_text);

    if (auto written = workbook.save(saved.output_path); !written)
        return std::unexpected(output_save_error_text(saved.output_path, written.error()));
    if (auto written = workbook.save(saved.history_path); !written)
        return std::unexpected(history_save_error_text(saved.history_path, written.error()));

    std::printf("\nTamamlandi: %s\nGecmise kaydedildi: %s\n", saved.output_path.c_str(), saved.history_path.c_str());
    std::fflush(stdout);
    return saved;
}

}  // namespace varduna::uretim

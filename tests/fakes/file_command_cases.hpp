// The two PowerShell file commands differ only in their child settings and texts: the table both
// the POSIX tests (through the bridge, by command name) and the Windows tests (by function) use.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/file_commands.hpp"

namespace varduna::test {

struct FileCommandCase {
    const char* command;
    std::expected<void, std::string> (*run)(std::string_view path);
    std::vector<std::string> arguments;
    const char* variable;
    const char* not_found;
    const char* start_failure;
    const char* exit_failure;
};

inline const std::vector<FileCommandCase>& file_command_cases() {
    static const std::vector<FileCommandCase> cases = {
        {"dosya_ac", lib::open_file,
         {"-NoProfile", "-STA", "-ExecutionPolicy", "Bypass", "-Command", std::string(lib::open_file_script)},
         "VARDUNA_OPEN_FILE", "Acilacak dosya bulunamadi.\nDosya: ", "Dosya acma komutu baslatilamadi.\nDosya: ",
         "Dosya acilamadi.\nDosya: "},
        {"dosyayi_panoya_kopyala", lib::copy_file_to_clipboard,
         {"-NoProfile", "-NonInteractive", "-STA", "-ExecutionPolicy", "Bypass", "-Command",
          std::string(lib::clipboard_file_script)},
         "VARDUNA_CLIPBOARD_FILE", "Panoya kopyalanacak dosya bulunamadi.\nDosya: ",
         "Pano komutu baslatilamadi.\nDosya: ", "Dosya panoya kopyalanamadi.\nDosya: "},
    };
    return cases;
}

}  // namespace varduna::test

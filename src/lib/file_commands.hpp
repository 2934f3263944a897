// The file commands: whether a path exists, opening it with its associated program, and putting it
// on the clipboard as a file-drop list. The path reaches the PowerShell scripts through an
// environment variable of the child, never through the script text.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/powershell_output.hpp"

namespace varduna::lib {

inline const std::string open_file_script = std::string(platform::powershell_utf8_output) +
    "\n"
    "$file = $env:VARDUNA_OPEN_FILE\n"
    "if (-not (Test-Path -LiteralPath $file)) {\n"
    "    throw \"Dosya bulunamadi: $file\"\n"
    "}\n"
    "Invoke-Item -LiteralPath $file\n";

inline const std::string clipboard_file_script = std::string(platform::powershell_utf8_output) +
    "\n"
    "$file = $env:VARDUNA_CLIPBOARD_FILE\n"
    "Add-Type -AssemblyName System.Windows.Forms\n"
    "$resolved = (Resolve-Path -LiteralPath $file).Path\n"
    "$files = New-Object System.Collections.Specialized.StringCollection\n"
    "[void] $files.Add($resolved)\n"
    "[System.Windows.Forms.Clipboard]::SetFileDropList($files)\n";

bool file_exists(std::string_view path);
std::expected<void, std::string> open_file(std::string_view path);
std::expected<void, std::string> copy_file_to_clipboard(std::string_view path);

}  // namespace varduna::lib

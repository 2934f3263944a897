// What every Windows PowerShell child of the program shares about its output. Windows PowerShell
// 5.1 writes redirected output in its console's output code page: the OEM code page, 857 on a
// Turkish Windows, also for a child started without a window (its hidden console has that page).
// ConvertTo-Json leaves Turkish letters unescaped, so the scripts switch the output to UTF-8
// themselves and the program reads it as UTF-8; output that is not UTF-8 came from a host that
// kept the console's code page and is read in that page.
#pragma once

#include <string>
#include <string_view>

namespace varduna::platform {

// The first line of every PowerShell script the program runs: output in UTF-8 without a byte-order
// mark. Inside try, so that a host that cannot change its console encoding still runs the script.
inline constexpr std::string_view powershell_utf8_output =
    "try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding -ArgumentList $false } catch {}\n";

// A PowerShell child's output bytes as text: valid UTF-8 as it is; after a UTF-8 byte-order mark
// (dropped) every invalid UTF-8 sequence replaced by U+FFFD; any other bytes read in the OEM code
// page (oem_code_page_text).
std::string powershell_output_text(std::string_view bytes);

// Bytes in the OEM code page, the one a hidden console starts with, as UTF-8 text. Windows:
// powershell_output_windows.cpp. Elsewhere there is no such code page: every invalid UTF-8 sequence
// is replaced by U+FFFD.
std::string oem_code_page_text(std::string_view bytes);

}  // namespace varduna::platform

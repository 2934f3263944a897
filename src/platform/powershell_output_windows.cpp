// The Windows side of reading PowerShell output: the OEM code page by the system's own table.
#include "platform/powershell_output.hpp"

#include <climits>
#include <string>

#include <windows.h>

#include "platform/text.hpp"
#include "platform/windows_support.hpp"

namespace varduna::platform {

std::string oem_code_page_text(std::string_view bytes) {
    if (bytes.empty()) return {};
    if (bytes.size() > INT_MAX) return utf8_lossy(bytes);
    const UINT code_page = ::GetOEMCP();
    const int length = static_cast<int>(bytes.size());
    const int size = ::MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
    if (size <= 0) return utf8_lossy(bytes);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(code_page, 0, bytes.data(), length, wide.data(), size);
    return narrow(wide);
}

}  // namespace varduna::platform

// The Windows side of folder identity: the volume serial number and file index of an open handle,
// and GetFullPathNameW with a case-blind comparison where a drive gives no identity.
#include "platform/folder_identity.hpp"

#include <optional>
#include <string>
#include <tuple>

#include <windows.h>

#include "platform/paths.hpp"
#include "platform/windows_support.hpp"

namespace varduna::platform {
namespace {

using Identity = std::tuple<DWORD, DWORD, DWORD>;  // volume serial number, file index high and low

std::wstring folder_text(std::string_view path) { return path.empty() ? std::wstring(L".") : widen(path); }

std::optional<Identity> identity_of(std::string_view path) {
    if (holds_nul(path)) return std::nullopt;
    // Backup semantics open a folder; reading its attributes needs no other right and no share is refused.
    const Handle folder(::CreateFileW(folder_text(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (folder.get() == nullptr) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.get(), &info)) return std::nullopt;
    // Virtual and some network drives report no file index (or no serial number): every folder
    // there would look alike, and taking two of them for one would skip the history copy.
    if (info.dwVolumeSerialNumber == 0 || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return std::nullopt;
    return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The full path the system makes of the text ("/" turned into "\", "." and ".." and doubled
// separators gone), without a trailing separator unless it is a root.
std::wstring normalised_full_path(std::string_view path) {
    const std::wstring text = folder_text(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return text;  // nothing better to compare than the text itself
        const bool fits = length < full.size();
        full.resize(length);
        if (fits) break;
    }
    const auto drive_root = [&] { return full.size() == 3 && full[1] == L':'; };
    while (full.size() > 1 && full.back() == L'\\' && !drive_root()) full.pop_back();
    return full;
}

}  // namespace

bool same_folder(std::string_view a, std::string_view b) {
    const auto identity_a = identity_of(a), identity_b = identity_of(b);
    if (identity_a && identity_b) return *identity_a == *identity_b;
    if (holds_nul(a) || holds_nul(b)) return a == b;
    const std::wstring full_a = normalised_full_path(a), full_b = normalised_full_path(b);
    return ::CompareStringOrdinal(full_a.c_str(), static_cast<int>(full_a.size()), full_b.c_str(),
                                  static_cast<int>(full_b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace varduna::platform

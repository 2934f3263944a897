// The Windows primitives of exclusive files: CreateFileW with CREATE_NEW claims a name,
// MoveFileExW without MOVEFILE_REPLACE_EXISTING moves a finished file onto a free name only.
#include "platform/exclusive_file.hpp"
#include "platform/exclusive_file_windows.hpp"

#include <algorithm>

#include <windows.h>

#include "platform/paths.hpp"
#include "platform/windows_support.hpp"

namespace varduna::platform {

// A folder there may be reported as "access denied" rather than as an existing name.
bool refused_as_taken(DWORD error, const std::wstring& path) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
    // The attributes of a link are its own, so a link that leads nowhere is found as well.
    return error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::expected<Claim, std::string> write_new_file(std::string_view path, std::span<const std::uint8_t> bytes) {
    if (holds_nul(path)) return std::unexpected(error_text(ERROR_INVALID_NAME));
    const std::wstring name = widen(path);
    Handle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == nullptr) {
        const DWORD error = ::GetLastError();
        if (refused_as_taken(error, name)) return Claim::taken;
        return std::unexpected(error_text(error));
    }
    DWORD failure = ERROR_SUCCESS;
    for (std::size_t done = 0; done < bytes.size() && failure == ERROR_SUCCESS;) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr)) failure = ::GetLastError();
        else if (written == 0) failure = ERROR_WRITE_FAULT;
        else done += written;
    }
    // A network share may report a failed write only when the file is closed.
    if (!file.close() && failure == ERROR_SUCCESS) failure = ::GetLastError();
    if (failure != ERROR_SUCCESS) {
        ::DeleteFileW(name.c_str());
        return std::unexpected(error_text(failure));
    }
    return Claim::ours;
}

std::expected<Claim, std::string> move_without_replace(std::string_view from, std::string_view to) {
    if (holds_nul(from) || holds_nul(to)) return std::unexpected(error_text(ERROR_INVALID_NAME));
    const std::wstring source = widen(from), target = widen(to);
    if (::MoveFileExW(source.c_str(), target.c_str(), 0)) return Claim::ours;
    const DWORD error = ::GetLastError();
    if (refused_as_taken(error, target)) return Claim::taken;
    return std::unexpected(error_text(error));
}

}  // namespace varduna::platform

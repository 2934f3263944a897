// The Windows child-process runner: CreateProcessW without a console window, standard input from
// NUL, one reader thread per output pipe so that neither pipe can fill up and stall the child.
#include "platform/process.hpp"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/windows_command_line.hpp"
#include "platform/windows_support.hpp"

namespace varduna::platform {
namespace {

bool same_name(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The caller's environment block with the request's entries set or replaced (names compare without
// letter case on Windows), as a block of NUL-ended entries ended by one more NUL.
std::wstring environment_block(const ProcessRequest& request) {
    std::vector<std::pair<std::wstring, std::wstring>> additions;
    for (const auto& [key, value] : request.environment) additions.emplace_back(widen(key), widen(value));
    std::wstring block;
    if (wchar_t* strings = ::GetEnvironmentStringsW(); strings != nullptr) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            // Entries such as "=C:=C:\" name a drive's folder; their name starts after the first '='.
            const std::size_t equals = text.find(L'=', 1);
            const std::wstring_view name = text.substr(0, equals);
            bool replaced = false;
            for (const auto& addition : additions) replaced = replaced || same_name(addition.first, name);
            if (!replaced) block.append(text).push_back(L'\0');
        }
        ::FreeEnvironmentStringsW(strings);
    }
    for (const auto& [key, value] : additions) block.append(key).append(L"=").append(value).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring folder_of_this_program() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/"));
}

// The program's file: a name with a folder part as it stands; a bare name (".exe" added when it has
// no extension) in this program's folder, the system folders and then the PATH folders. Unlike
// CreateProcessW's own search, the current folder is never searched, so a file that happens to lie
// there cannot stand in for PowerShell.
std::optional<std::wstring> find_program(std::wstring name) {
    if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
    if (name.find(L'.') == std::wstring::npos) name += L".exe";
    std::vector<std::wstring> folders = {folder_of_this_program()};
    wchar_t buffer[MAX_PATH];
    if (const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH); length > 0 && length < MAX_PATH) {
        folders.emplace_back(buffer, length);
    }
    if (const UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH); length > 0 && length < MAX_PATH) {
        folders.emplace_back(buffer, length);
    }
    if (const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0); size > 0) {
        std::wstring path(size, L'\0');
        path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t end = std::min(path.find(L';', start), path.size());
            std::wstring folder = path.substr(start, end - start);
            std::erase(folder, L'"');
            if (!folder.empty()) folders.push_back(std::move(folder));
            start = end + 1;
        }
    }
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        std::wstring candidate = folder;
        if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
        candidate += name;
        if (is_file(candidate)) return candidate;
    }
    return std::nullopt;
}

void read_all(HANDLE pipe, std::string& sink) {
    char buffer[65536];
    DWORD count = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) sink.append(buffer, count);
}

}  // namespace

std::expected<ProcessResult, std::string> run_process(const ProcessRequest& request) {
    for (const auto& argument : request.arguments) {
        if (argument.find('\0') != std::string::npos) {
            return std::unexpected(std::string("invalid argument: a NUL character"));
        }
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE output_read = nullptr, output_write = nullptr, error_read = nullptr, error_write = nullptr;
    if (!::CreatePipe(&output_read, &output_write, &inheritable, 0)) return std::unexpected(error_text(::GetLastError()));
    Handle output_reader(output_read), output_writer(output_write);
    if (!::CreatePipe(&error_read, &error_write, &inheritable, 0)) return std::unexpected(error_text(::GetLastError()));
    Handle error_reader(error_read), error_writer(error_write);
    // Only the child's ends are inherited.
    ::SetHandleInformation(output_reader.get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(error_reader.get(), HANDLE_FLAG_INHERIT, 0);
    Handle null_input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (null_input.get() == nullptr) return std::unexpected(error_text(::GetLastError()));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_input.get();
    startup.hStdOutput = output_writer.get();
    startup.hStdError = error_writer.get();

    const std::optional<std::wstring> program = find_program(widen(request.program));
    if (!program) return std::unexpected(error_text(ERROR_FILE_NOT_FOUND));
    std::wstring command_line = widen(windows_command_line(request.program, request.arguments));
    std::wstring environment = environment_block(request);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                          &process)) {
        return std::unexpected(error_text(::GetLastError()));
    }
    Handle process_handle(process.hProcess), thread_handle(process.hThread);
    output_writer.reset();
    error_writer.reset();
    null_input.reset();

    ProcessResult result;
    {
        std::jthread error_thread([&] { read_all(error_reader.get(), result.standard_error); });
        read_all(output_reader.get(), result.standard_output);
    }
    ::WaitForSingleObject(process_handle.get(), INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_handle.get(), &code)) return std::unexpected(error_text(::GetLastError()));
    result.exit_code = static_cast<int>(code);
    return result;
}

}  // namespace varduna::platform

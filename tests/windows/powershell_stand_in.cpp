// Stand-in for Windows PowerShell in the Windows tests, put where Windows keeps the real one
// (System32\WindowsPowerShell\v1.0\powershell.exe). It appends what it received as one JSON line
// to the file named by VARDUNA_FAKE_LOG: "command_line" (the raw line), "argv" (the arguments after
// the program name as the C runtime splits them), "shell_argv" (the same as CommandLineToArgvW
// splits them), "env" (our variables, VARDUNA_*, names as given) and "stdin" (all it could read).
// Then it answers as the JSON list in the file named by VARDUNA_FAKE_ANSWERS says: the n-th call
// takes the n-th answer, the last one once the list runs out. An answer holds "stdout" / "stderr"
// (text) or "stdout_hex" / "stderr_hex" (bytes), "repeat" (write error then output that many
// times) and "exit_code" (any 32-bit exit code). Outputs are written without line-end translation.
// Given a script (the argument after -Command), it writes text answers as Windows PowerShell 5.1
// does: in the console's output code page (the OEM code page, 857 under a Turkish locale), unless
// the script's first line sets [Console]::OutputEncoding to UTF-8; then, and without a script, the
// text goes out as UTF-8. With VARDUNA_FAKE_IGNORE_UTF8_LINE set it acts as a host that could not
// change its console encoding: that first line changes nothing. Bytes ("_hex") always go out
// unchanged. The log records the code page ("output_code_page") and whether the output was UTF-8
// ("utf8_output").
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <windows.h>
#include <shellapi.h>

#include <nlohmann/json.hpp>

#include "platform/windows_support.hpp"

namespace {

using nlohmann::json;
using varduna::platform::narrow;
using varduna::platform::widen;

std::optional<std::filesystem::path> variable_path(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return std::filesystem::path(value);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_standard_input() {
    std::string input;
    const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return input;
    char buffer[4096];
    DWORD count = 0;
    while (::ReadFile(handle, buffer, sizeof buffer, &count, nullptr) && count > 0) input.append(buffer, count);
    return input;
}

json our_variables() {
    json variables = json::object();
    wchar_t* strings = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        const std::size_t equals = text.find(L'=', 1);
        const std::wstring_view name = text.substr(0, equals);
        if (::CompareStringOrdinal(name.data(), static_cast<int>(std::min<std::size_t>(name.size(), 8)), L"VARDUNA_",
                                   8, TRUE) != CSTR_EQUAL) {
            continue;
        }
        variables[narrow(name)] = equals == std::wstring_view::npos ? "" : narrow(text.substr(equals + 1));
    }
    if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
    return variables;
}

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The script PowerShell would run: the argument after -Command, none without one.
std::optional<std::wstring> script_of(int argc, wchar_t** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (::CompareStringOrdinal(argv[i], -1, L"-Command", -1, TRUE) == CSTR_EQUAL) return std::wstring(argv[i + 1]);
    }
    return std::nullopt;
}

bool contains_ignoring_case(std::wstring_view text, std::wstring_view part) {
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (::CompareStringOrdinal(text.data() + i, static_cast<int>(part.size()), part.data(),
                                   static_cast<int>(part.size()), TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

// Whether the script's first line assigns [Console]::OutputEncoding a UTF-8 encoding.
bool sets_utf8_output_first(std::wstring_view script) {
    const std::wstring_view first_line = script.substr(0, script.find(L'\n'));
    return contains_ignoring_case(first_line, L"[Console]::OutputEncoding") && contains_ignoring_case(first_line, L"UTF8");
}

// UTF-8 text in the given code page, as the console's output writer encodes it.
std::string in_code_page(const std::string& text, UINT code_page) {
    const std::wstring wide = widen(text);
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string output(const json& answer, const std::string& name, std::optional<UINT> code_page) {
    if (answer.contains(name + "_hex")) return from_hex(answer[name + "_hex"].get<std::string>());
    const std::string text = answer.value(name, std::string());
    return code_page ? in_code_page(text, *code_page) : text;
}

// The read ends of pipes among this process's handles, found by trying every handle value (a
// multiple of four) up to one far past any this process or its parent holds.
int pipe_read_ends() {
    int read_ends = 0;
    for (std::uintptr_t value = 4; value < 65536; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (::GetFileType(handle) == FILE_TYPE_PIPE && ::GetNamedPipeInfo(handle, &flags, nullptr, nullptr, nullptr) &&
            (flags & PIPE_SERVER_END) != 0) {
            ++read_ends;
        }
    }
    return read_ends;
}

std::string program_file() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return narrow(path);
}

void write_all(DWORD which, std::string_view bytes) {
    const HANDLE handle = ::GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return;
        bytes.remove_prefix(written);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    json call = {{"command_line", narrow(::GetCommandLineW())},
                 {"argv", json::array()},
                 {"shell_argv", json::array()},
                 {"env", our_variables()},
                 {"stdin", read_standard_input()},
                 {"program", program_file()}};
    for (int i = 1; i < argc; ++i) call["argv"].push_back(narrow(argv[i]));
    const std::optional<std::wstring> script = script_of(argc, argv);
    const UINT console_code_page = ::GetConsoleOutputCP();
    std::optional<UINT> code_page;  // none: UTF-8
    const bool ignores_utf8_line = variable_path(L"VARDUNA_FAKE_IGNORE_UTF8_LINE").has_value();
    if (script && (ignores_utf8_line || !sets_utf8_output_first(*script))) code_page = console_code_page;
    call["output_code_page"] = console_code_page;
    call["utf8_output"] = !code_page.has_value();
    int count = 0;
    if (wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count); split != nullptr) {
        for (int i = 1; i < count; ++i) call["shell_argv"].push_back(narrow(split[i]));
        ::LocalFree(split);
    }

    const auto log = variable_path(L"VARDUNA_FAKE_LOG");
    std::size_t index = 0;
    if (log) {
        const std::string earlier = read_file(*log);
        index = static_cast<std::size_t>(std::count(earlier.begin(), earlier.end(), '\n'));
    }
    json answer = json::object();
    if (const auto answers = variable_path(L"VARDUNA_FAKE_ANSWERS")) {
        const json list = json::parse(read_file(*answers));
        if (!list.empty()) answer = list.at(std::min(index, list.size() - 1));
    }
    if (answer.value("count_pipe_read_ends", false)) call["pipe_read_ends"] = pipe_read_ends();
    if (log) {
        std::ofstream(*log, std::ios::app | std::ios::binary)
            << call.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    const std::string out = output(answer, "stdout", code_page);
    const std::string err = output(answer, "stderr", code_page);
    for (int i = 0; i < answer.value("repeat", 1); ++i) {
        write_all(STD_ERROR_HANDLE, err);
        write_all(STD_OUTPUT_HANDLE, out);
    }
    ::ExitProcess(answer.value("exit_code", std::uint32_t{0}));
}

// Stand-in for Windows PowerShell in the Windows tests, put where Windows keeps the real one
// (System32\WindowsPowerShell\v1.0\powershell.exe). It appends what it received as one JSON line
// to the file named by VARDUNA_FAKE_LOG: "command_line" (the raw line), "argv" (the arguments after
// the program name as the C runtime splits them), "shell_argv" (the same as CommandLineToArgvW
// splits them), "env" (our variables, VARDUNA_*, names as given) and "stdin" (all it could read).
// Then it answers as the JSON list in the file named by VARDUNA_FAKE_ANSWERS says: the n-th call
// takes the n-th answer, the last one once the list runs out. An answer holds "stdout" / "stderr"
// (text) or "stdout_hex" / "stderr_hex" (bytes), "repeat" (write error then output that many
// times) and "exit_code" (any 32-bit exit code). Outputs are written unchanged, no line-end
// translation.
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

std::string output(const json& answer, const std::string& name) {
    if (answer.contains(name + "_hex")) return from_hex(answer[name + "_hex"].get<std::string>());
    return answer.value(name, std::string());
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
                 {"stdin", read_standard_input()}};
    for (int i = 1; i < argc; ++i) call["argv"].push_back(narrow(argv[i]));
    int count = 0;
    if (wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count); split != nullptr) {
        for (int i = 1; i < count; ++i) call["shell_argv"].push_back(narrow(split[i]));
        ::LocalFree(split);
    }

    std::size_t index = 0;
    if (const auto log = variable_path(L"VARDUNA_FAKE_LOG")) {
        const std::string earlier = read_file(*log);
        index = static_cast<std::size_t>(std::count(earlier.begin(), earlier.end(), '\n'));
        std::ofstream(*log, std::ios::app | std::ios::binary)
            << call.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }

    json answer = json::object();
    if (const auto answers = variable_path(L"VARDUNA_FAKE_ANSWERS")) {
        const json list = json::parse(read_file(*answers));
        if (!list.empty()) answer = list.at(std::min(index, list.size() - 1));
    }
    const std::string out = output(answer, "stdout");
    const std::string err = output(answer, "stderr");
    for (int i = 0; i < answer.value("repeat", 1); ++i) {
        write_all(STD_ERROR_HANDLE, err);
        write_all(STD_OUTPUT_HANDLE, out);
    }
    ::ExitProcess(answer.value("exit_code", std::uint32_t{0}));
}

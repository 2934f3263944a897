// Test fixture around the PowerShell stand-in on Windows (powershell_stand_in.cpp). The stand-in
// lies where Windows keeps powershell.exe, so the runner finds it as it finds the real one; the
// fixture gives it a fresh call log and answers in a temporary folder, named by variables of this
// process that the child inherits, and restores those variables when it ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <nlohmann/json.hpp>

#include "platform/canonical_path.hpp"
#include "platform/windows_support.hpp"
#include "support/temp_folder.hpp"

namespace varduna::test {

// A variable of this process, none when it is not set.
inline std::optional<std::string> variable(std::string_view name) {
    const std::wstring wide_name = platform::widen(name);
    const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
    return platform::to_text(std::filesystem::path(value));
}

// Sets one variable of this process (or removes it, for none) until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), saved_(variable(name_)) {
        set(value);
    }
    ~ScopedVariable() { set(saved_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) const {
        ::SetEnvironmentVariableW(platform::widen(name_).c_str(), value ? platform::widen(*value).c_str() : nullptr);
    }

    std::string name_;
    std::optional<std::string> saved_;
};

// The UNC share the test step provides (\\server\share), if any.
inline std::optional<std::string> unc_share() { return variable("VARDUNA_TEST_UNC_SHARE"); }

// A folder of its own under `parent`, removed with everything in it at the end of the scope.
class ScopedFolder {
public:
    explicit ScopedFolder(const std::filesystem::path& parent)
        : path_(parent / ("varduna-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                          std::to_string(::GetTickCount64()) + "-" + std::to_string(counter()++))) {
        std::filesystem::create_directories(path_);
    }
    ~ScopedFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    static int& counter() {
        static int count = 0;
        return count;
    }
    std::filesystem::path path_;
};

class StandInPowerShell {
public:
    StandInPowerShell()
        : log_("VARDUNA_FAKE_LOG", platform::to_text(folder_.path() / "calls.jsonl")),
          answers_("VARDUNA_FAKE_ANSWERS", platform::to_text(folder_.path() / "answers.json")) {
        std::filesystem::create_directories(work());
        std::filesystem::create_directories(folder_.path() / "empty-bin");
        answer(nlohmann::json::object());
    }

    // A folder of the test's own for its files.
    std::filesystem::path work() const { return folder_.path() / "work"; }

    // Every call answers the same.
    void answer(const nlohmann::json& one) { answers({one}); }
    // The n-th call takes the n-th answer, the last one after that.
    void answers(const std::vector<nlohmann::json>& list) {
        std::ofstream(folder_.path() / "answers.json", std::ios::binary) << nlohmann::json(list).dump();
    }

    // PowerShell can no longer be found: PATH names an empty folder only (neither System32 nor the
    // Windows folder holds a powershell.exe of its own).
    void make_unavailable() { path_.emplace("PATH", platform::to_text(folder_.path() / "empty-bin")); }

    // From now on the stand-in keeps the console's code page even after a script's UTF-8 line, as a
    // host does whose console encoding cannot be changed.
    void ignore_utf8_line() { ignore_utf8_line_.emplace("VARDUNA_FAKE_IGNORE_UTF8_LINE", "1"); }

    // What each call received, in call order (see powershell_stand_in.cpp).
    std::vector<nlohmann::json> calls() const {
        std::vector<nlohmann::json> list;
        std::ifstream log(folder_.path() / "calls.jsonl", std::ios::binary);
        for (std::string line; std::getline(log, line);) list.push_back(nlohmann::json::parse(line));
        return list;
    }

    // The script of a call started as "powershell -NoProfile -Command <script>".
    std::string script(std::size_t call = 0) const { return calls().at(call)["argv"].back().get<std::string>(); }

private:
    test_support::TempFolder folder_;
    ScopedVariable log_;
    ScopedVariable answers_;
    std::optional<ScopedVariable> path_;
    std::optional<ScopedVariable> ignore_utf8_line_;
};

// The names of one existing file or folder, given by its plain full path ("C:\..." or
// "\\server\share\..."): that path, its verbatim form ("\\?\C:\..." or "\\?\UNC\server\share\...")
// and, for a drive path, the path with forward slashes.
inline std::vector<std::string> path_forms(const std::string& plain) {
    if (plain.starts_with("\\\\")) return {plain, "\\\\?\\UNC\\" + plain.substr(2)};
    std::string forward = plain;
    for (char& c : forward) c = c == '\\' ? '/' : c;
    return {plain, "\\\\?\\" + plain, forward};
}

// A file with the given content, its parent folders created.
inline void write_text(const std::filesystem::path& path, const std::string& content = "") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace varduna::test

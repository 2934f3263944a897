// Test fixture around the PowerShell stand-in: a fresh temporary folder, the stand-in first on
// PATH, its call log and its answers in that folder. Restores the environment when it ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varduna::test {

class FakePowerShell {
public:
    FakePowerShell() {
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() /
                  ("varduna-fake-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder_ / "work");
        std::filesystem::create_directories(folder_ / "empty-bin");
        remember("PATH");
        remember("VARDUNA_FAKE_LOG");
        remember("VARDUNA_FAKE_ANSWERS");
        const std::string bin = std::string(VARDUNA_BINARY_DIR) + "/fakes/bin";
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
        ::setenv("VARDUNA_FAKE_LOG", (folder_ / "calls.jsonl").c_str(), 1);
        ::setenv("VARDUNA_FAKE_ANSWERS", (folder_ / "answers.json").c_str(), 1);
        answer(nlohmann::json::object());
    }
    ~FakePowerShell() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FakePowerShell(const FakePowerShell&) = delete;
    FakePowerShell& operator=(const FakePowerShell&) = delete;

    // A folder of the test's own for its files.
    std::filesystem::path work() const { return folder_ / "work"; }

    // Every call answers the same.
    void answer(const nlohmann::json& one) { answers({one}); }
    // The n-th call takes the n-th answer, the last one after that.
    void answers(const std::vector<nlohmann::json>& list) {
        std::ofstream(folder_ / "answers.json") << nlohmann::json(list).dump();
    }

    // No program of that name can be found any more.
    void make_unavailable() { ::setenv("PATH", (folder_ / "empty-bin").c_str(), 1); }

    // What each call received: {"program", "args", "env"}, in call order.
    std::vector<nlohmann::json> calls() const {
        std::vector<nlohmann::json> list;
        std::ifstream log(folder_ / "calls.jsonl");
        for (std::string line; std::getline(log, line);) list.push_back(nlohmann::json::parse(line));
        return list;
    }

    // The script of a call started as "powershell -NoProfile -Command <script>".
    std::string script(std::size_t call = 0) const { return calls().at(call)["args"].back().get<std::string>(); }

private:
    void remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }

    std::filesystem::path folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A file with the given content, its parent folders created.
inline void write_text(const std::filesystem::path& path, const std::string& content = "") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace varduna::test

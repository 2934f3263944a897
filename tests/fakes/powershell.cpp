// Stand-in for Windows PowerShell in the tests, started under the names "powershell" and
// "powershell.exe". It appends what it was given (program name, arguments, environment) as one
// JSON line to the file named by VARDUNA_FAKE_LOG, then answers as the JSON list in the file named
// by VARDUNA_FAKE_ANSWERS tells it: the n-th call takes the n-th answer (the last one once the list
// runs out). An answer holds "stdout" / "stderr" (text) or "stdout_hex" / "stderr_hex" (raw bytes),
// "exit_code", "signal" (end by that signal instead), "repeat" (write the outputs that many times)
// and "write_file" ({"path", "content"}: a file the child leaves behind, like a rendered picture).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

using nlohmann::json;

std::string read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

}  // namespace

int main(int argc, char** argv) {
    json call = {{"program", argv[0]}, {"args", json::array()}, {"env", json::object()}};
    for (int i = 1; i < argc; ++i) call["args"].push_back(argv[i]);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        call["env"][text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }

    std::size_t index = 0;
    if (const char* log = std::getenv("VARDUNA_FAKE_LOG")) {
        std::istringstream earlier(read_all(log));
        for (std::string line; std::getline(earlier, line);) ++index;
        std::ofstream(log, std::ios::app | std::ios::binary) << call.dump(-1, ' ', false, json::error_handler_t::replace)
                                                             << '\n';
    }

    json answer = json::object();
    if (const char* answers = std::getenv("VARDUNA_FAKE_ANSWERS")) {
        const json list = json::parse(read_all(answers));
        if (!list.empty()) answer = list.at(std::min(index, list.size() - 1));
    }
    if (answer.contains("write_file")) {
        std::ofstream(answer["write_file"]["path"].get<std::string>(), std::ios::binary)
            << answer["write_file"]["content"].get<std::string>();
    }
    const std::string out = output(answer, "stdout");
    const std::string err = output(answer, "stderr");
    for (int i = 0; i < answer.value("repeat", 1); ++i) {
        std::cerr << err;
        std::cout << out;
    }
    std::cout.flush();
    std::cerr.flush();
    if (answer.contains("signal")) std::raise(answer["signal"].get<int>());
    return answer.value("exit_code", 0);
}

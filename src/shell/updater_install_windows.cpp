#include "shell/updater_install.hpp"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/windows_command_line.hpp"

namespace varduna::shell {
namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

bool is_msi(std::string url) {
    url = url.substr(0, url.find_first_of("?#"));
    std::ranges::transform(url, url.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return url.ends_with(".msi");
}

// The set-up program's switches for the install mode: msiexec's user-interface levels, or the
// NSIS installer's passive and silent modes, each restarting the program when done.
std::vector<std::string> mode_arguments(bool msi, const std::string& mode) {
    if (msi) return {mode == "quiet" ? "/quiet" : mode == "basicUi" ? "/qb" : "/passive"};
    if (mode == "quiet") return {"/S", "/R"};
    if (mode == "basicUi") return {};
    return {"/P", "/R"};
}

}  // namespace

std::expected<AfterInstall, std::string> install_update(const InstallRequest& request) {
    const bool msi = is_msi(request.url);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) / "varduna-update";
    if (error) return std::unexpected("cannot find the temporary folder: " + error.message());
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected("cannot create " + folder.string() + ": " + error.message());
    // The version comes from the signed-for manifest, but only its safe characters name the file.
    std::string version = request.version;
    std::erase_if(version, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-'; });
    const std::filesystem::path package = folder / ("Varduna-Zovev-" + version + (msi ? "-setup.msi" : "-setup.exe"));
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(request.package.data()), static_cast<std::streamsize>(request.package.size()));
        if (!out) return std::unexpected("cannot write " + package.string());
    }

    std::string program = package.string();
    std::vector<std::string> arguments = mode_arguments(msi, request.install_mode);
    if (msi) {
        arguments.insert(arguments.begin(), {"/i", program});
        program = "msiexec.exe";
    }
    std::wstring command = wide(platform::windows_command_line(program, arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return std::unexpected("cannot start the update installer (error " + std::to_string(GetLastError()) + ")");
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The installer replaces the program's files and starts it again; this process must be gone.
    return AfterInstall::exit_now;
}

}  // namespace varduna::shell

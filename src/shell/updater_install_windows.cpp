#include "shell/updater_install.hpp"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/canonical_path.hpp"
#include "platform/windows_command_line.hpp"
#include "shell/updater_failure.hpp"

namespace varduna::shell {
namespace {

namespace fs = std::filesystem;

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle adopt(HANDLE handle) { return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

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

std::string failed_with(const std::string& what, DWORD error) { return what + ": error " + std::to_string(error); }

// Writes the package and closes it; a failed flush at the close counts as a failed write.
std::expected<void, std::string> write_package(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return std::unexpected("cannot write " + platform::to_text(path));
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_package(HANDLE file, const fs::path& path) {
    LARGE_INTEGER size{};
    const std::string cannot_read = "cannot read " + platform::to_text(path);
    if (!::GetFileSizeEx(file, &size)) return std::unexpected(failed_with(cannot_read, ::GetLastError()));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    for (std::size_t at = 0; at < bytes.size();) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 24));
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + at, wanted, &got, nullptr) || got == 0) {
            return std::unexpected(failed_with(cannot_read, ::GetLastError()));
        }
        at += got;
    }
    return bytes;
}

fs::path system_folder() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? fs::path(std::wstring(buffer, length)) : fs::path();
}

}  // namespace

std::expected<AfterInstall, std::string> install_update(const InstallRequest& request) {
    const std::string not_saved = "Güncelleme dosyası kaydedilemedi";
    const std::string not_started = "Güncelleme kurulumu başlatılamadı";
    if (!request.check_signature) {
        return std::unexpected(updater_failure("Güncellemenin imzası denetlenemedi", "no signature check was given"));
    }
    const bool msi = is_msi(request.url);
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) {
        return std::unexpected(updater_failure(not_saved, "cannot find the temporary folder: " + error.message()));
    }
    // The installer is started by this path, so it must not depend on the current folder.
    const fs::path folder = fs::absolute(temporary / "varduna-update", error);
    if (!error) fs::create_directories(folder, error);
    if (error) {
        return std::unexpected(
            updater_failure(not_saved, "cannot create " + platform::to_text(folder) + ": " + error.message()));
    }
    // The version comes from the signed-for manifest, but only its safe characters name the file.
    std::string version = request.version;
    std::erase_if(version, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-'; });
    const fs::path package = folder / ("Varduna-Zovev-" + version + (msi ? "-setup.msi" : "-setup.exe"));
    if (auto written = write_package(package, request.package); !written) {
        return std::unexpected(updater_failure(not_saved, written.error()));
    }

    // The closed file is opened again for reading only, and nobody may write or delete it while
    // this handle is open: the bytes whose signature is checked are the bytes the installer runs.
    const UniqueHandle held = adopt(
        ::CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held) {
        const DWORD code = ::GetLastError();
        return std::unexpected(updater_failure(not_saved, failed_with("cannot open " + platform::to_text(package), code)));
    }
    const auto saved = read_package(held.get(), package);
    if (!saved) return std::unexpected(updater_failure(not_saved, saved.error()));
    if (auto verified = request.check_signature(*saved); !verified) return std::unexpected(verified.error());

    // Both programs are started by their full path: the package's own, and msiexec's in the system
    // folder, so no search path or current folder can put another program in their place.
    fs::path program = package;
    std::vector<std::string> arguments = mode_arguments(msi, request.install_mode);
    if (msi) {
        arguments.insert(arguments.begin(), {"/i", platform::to_text(package)});
        program = system_folder() / "msiexec.exe";
        if (!program.is_absolute()) return std::unexpected(updater_failure(not_started, "cannot find the system folder"));
    }
    std::wstring command = wide(platform::windows_command_line(platform::to_text(program), arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        const DWORD code = ::GetLastError();
        return std::unexpected(updater_failure(not_started, failed_with("cannot start the update installer", code)));
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The installer replaces the program's files and starts it again; this process must be gone.
    return AfterInstall::exit_now;
}

}  // namespace varduna::shell

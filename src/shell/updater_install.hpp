// Installing a verified update package: platform work. Windows saves the set-up program, checks
// the saved file's signature and runs it by its full path in the configured install mode; elsewhere
// installing is refused.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

namespace varduna::shell {

struct InstallRequest {
    std::span<const std::uint8_t> package;  // signature already verified
    std::string version;
    std::string url;           // where the package came from; its extension tells MSI from EXE
    std::string install_mode;  // "passive", "basicUi" or "quiet"
    // The same signature check again: the installer applies it to the package as it lies on disk,
    // once written and closed, before it starts it.
    std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)> check_signature;
};

enum class AfterInstall { keep_running, exit_now };

using Installer = std::function<std::expected<AfterInstall, std::string>(const InstallRequest&)>;

// The installer of the running platform.
std::expected<AfterInstall, std::string> install_update(const InstallRequest& request);

}  // namespace varduna::shell

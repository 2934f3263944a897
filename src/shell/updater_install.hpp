// Installing a verified update package: platform work. Windows runs the downloaded set-up program
// in the configured install mode; elsewhere installing is refused.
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
};

enum class AfterInstall { keep_running, exit_now };

using Installer = std::function<std::expected<AfterInstall, std::string>(const InstallRequest&)>;

// The installer of the running platform.
std::expected<AfterInstall, std::string> install_update(const InstallRequest& request);

}  // namespace varduna::shell

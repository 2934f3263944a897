#ifndef _WIN32

#include "shell/updater_install.hpp"
#include "shell/updater_failure.hpp"

namespace varduna::shell {

// Updates are published as Windows set-up programs; there is no package to install here.
std::expected<AfterInstall, std::string> install_update(const InstallRequest&) {
    return std::unexpected(
        updater_failure("Güncelleme yalnızca Windows'ta kurulabilir", "installing an update needs Windows"));
}

}  // namespace varduna::shell

#endif

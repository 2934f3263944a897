#ifndef _WIN32

#include "shell/updater_install.hpp"

namespace varduna::shell {

// Updates are published as Windows set-up programs; there is no package to install here.
std::expected<AfterInstall, std::string> install_update(const InstallRequest&) {
    return std::unexpected("installing an update needs Windows");
}

}  // namespace varduna::shell

#endif

// The updater: asks the configured manifest whether a newer version is offered, downloads its
// package with progress, verifies the signature against the configured key and only then hands
// the package to the platform's installer. The plug-in runs this work on a worker thread of its
// own and answers, and emits its progress events, on the main thread.
//
// Page contract:
//   "plugin:updater|check" {}                -> null | {version, currentVersion, notes?, pubDate?}
//   "plugin:updater|download" {}             -> null   (the last offer, downloaded and verified)
//   "plugin:updater|install" {}              -> null   (the downloaded package)
//   "plugin:updater|download_and_install" {} -> null   (the last offer)
//   event "varduna://update-progress" during a download:
//     {"event": "start", "contentLength": n | null}, {"event": "progress", "chunkLength": n},
//     {"event": "finish"}
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "shell/plugin.hpp"
#include "shell/updater_http.hpp"
#include "shell/updater_install.hpp"
#include "shell/updater_manifest.hpp"
#include "shell/updater_settings.hpp"

namespace varduna::shell {

class ShellCore;

inline constexpr std::string_view update_progress_event = "varduna://update-progress";

struct DownloadEvent {
    enum class Kind { start, progress, finish } kind;
    std::optional<std::uint64_t> total;  // start: the announced size
    std::uint64_t chunk = 0;             // progress: bytes received since the previous event
};

struct UpdaterOptions {
    FetchOptions manifest_fetch{.max_bytes = 1 << 20, .total_timeout_seconds = 60};
    FetchOptions package_fetch{.max_bytes = 512u << 20, .total_timeout_seconds = 0};
    std::string platform = platform_key();
    // Received bytes are reported at most this often (the final count always).
    std::chrono::milliseconds progress_interval{100};
    Installer installer = install_update;
};

class Updater {
public:
    Updater(UpdaterSettings settings, SemanticVersion current, UpdaterOptions options = {});

    // The first endpoint that answers decides; none when its version is not newer than ours.
    std::expected<std::optional<UpdateManifest>, std::string> check(std::stop_token stop = {}) const;
    // The package of the offer, only when its signature verified.
    std::expected<std::vector<std::uint8_t>, std::string> download(const UpdateManifest& offer,
                                                                   const std::function<void(const DownloadEvent&)>& on_event,
                                                                   std::stop_token stop = {}) const;
    std::expected<AfterInstall, std::string> install(const UpdateManifest& offer,
                                                     const std::vector<std::uint8_t>& verified_package) const;

    const SemanticVersion& current() const { return current_; }

private:
    UpdaterSettings settings_;
    SemanticVersion current_;
    UpdaterOptions options_;
};

Json offer_json(const UpdateManifest& offer, const SemanticVersion& current);
Json download_event_json(const DownloadEvent& event);

// The plug-in over an updater; it answers and emits through `shell`.
Plugin updater_plugin(ShellCore& shell, Updater updater);

}  // namespace varduna::shell

/*
 * Finds, downloads and installs updates away from the main thread. The plug-in's commands share
 * one UpdaterState, which posts each request as a job to a single worker, so checks, downloads and
 * installs run one after another. A check stores the offer, a download needs that offer and stores
 * the package, and an install uses up the package. Updater does the work of each step without
 * keeping results; answers and progress events go back through run_on_main.
 */
#include "shell/updater.hpp"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/shell_core.hpp"
#include "shell/updater_failure.hpp"
#include "shell/updater_signature.hpp"

namespace varduna::shell {
namespace {

// One worker thread that runs the updater's jobs in order; stopping it ends a running download.
class WorkQueue {
public:
    using Job = std::function<void(std::stop_token)>;

    // The thread may use the mutex and the queue at once; they exist by then because thread_ is
    // declared after them.
    WorkQueue() : thread_([this](std::stop_token stop) { run(stop); }) {}

    void post(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        // Notified after the lock is released, so the woken worker does not run straight into a
        // held mutex.
        ready_.notify_one();
    }

private:
    void run(std::stop_token stop) {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // The wait gives false only when a stop is requested and the queue is empty. Jobs
                // still queued at a stop are run too, with a token that already asks them to end.
                if (!ready_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Run without the lock, so post() does not have to wait for a long download.
            job(stop);
        }
    }

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<Job> jobs_;
    std::jthread thread_;  // last: joined before the queue it reads is destroyed
};

// What the plug-in's commands share: the last offer, the last verified download and the worker.
class UpdaterState {
public:
    UpdaterState(ShellCore& shell, Updater updater) : shell_(shell), updater_(std::move(updater)) {}

    void check(Responder respond) {
        queue_.post([this, respond](std::stop_token stop) {
            auto offer = updater_.check(stop);
            // A failed check returns before the state is touched: an earlier offer and its package
            // stay usable.
            if (!offer) return answer(respond, reject(offer.error()));
            {
                std::lock_guard lock(mutex_);
                // Offer and package change under one lock. The package belongs to the previous
                // offer and would otherwise be installed under the new one's signature and
                // version; when there is no update, the offer becomes empty as well.
                offer_ = *offer;
                package_.reset();
            }
            answer(respond, resolve(*offer ? offer_json(**offer, updater_.current()) : Json(nullptr)));
        });
    }

    void download(Responder respond, bool then_install) {
        queue_.post([this, respond, then_install](std::stop_token stop) {
            auto offer = current_offer();
            if (!offer) {
                return answer(respond, reject(updater_failure("İndirilecek güncelleme yok; önce güncellemeleri denetleyin",
                                                              "no update to download: check for one first")));
            }
            // Works on a copy of the offer, so the mutex is free during the transfer. The stop
            // token ends the transfer when the worker is stopped.
            auto package = updater_.download(*offer, [this](const DownloadEvent& event) { emit(event); }, stop);
            if (!package) return answer(respond, reject(package.error()));
            if (!then_install) {
                std::lock_guard lock(mutex_);
                package_ = std::move(*package);
                return answer(respond, resolve(nullptr));
            }
            // This path hands the package straight on and leaves package_ as it was.
            finish_install(respond, *offer, *package);
        });
    }

    void install(Responder respond) {
        queue_.post([this, respond](std::stop_token) {
            std::optional<UpdateManifest> offer;
            std::optional<std::vector<std::uint8_t>> package;
            {
                std::lock_guard lock(mutex_);
                offer = offer_;
                package = std::move(package_);
                // Moving from an optional leaves it engaged, with a moved-from vector inside;
                // without the reset a second install would find a package. A package thus serves
                // one attempt, and after a failed one it must be downloaded again.
                package_.reset();
            }
            if (!offer || !package) {
                return answer(respond, reject(updater_failure("Kurulacak indirilmiş güncelleme yok",
                                                              "no downloaded update to install")));
            }
            finish_install(respond, *offer, *package);
        });
    }

private:
    std::optional<UpdateManifest> current_offer() {
        std::lock_guard lock(mutex_);
        return offer_;
    }

    void finish_install(const Responder& respond, const UpdateManifest& offer, const std::vector<std::uint8_t>& package) {
        auto installed = updater_.install(offer, package);
        if (!installed) return answer(respond, reject(installed.error()));
        // Posted ahead of the exit below, so that the page's answer is queued before the program
        // is told to end.
        answer(respond, resolve(nullptr));
        if (*installed == AfterInstall::exit_now) {
            // The closure refers to the ShellCore and not to this object, so it stays valid if the
            // updater's state goes before the main thread runs it.
            ShellCore& shell = shell_;
            shell.host().run_on_main([&shell] { shell.host().exit(0); });
        }
    }

    // Jobs run on the worker, while responders are called on the main thread. The closure owns
    // copies of both values because the job may be over by then.
    void answer(const Responder& respond, Reply reply) {
        shell_.host().run_on_main([respond, reply = std::move(reply)] { respond(reply); });
    }

    void emit(const DownloadEvent& event) {
        ShellCore& shell = shell_;
        // The JSON is built here on the worker; the event registry is touched only inside the
        // closure, on the main thread.
        shell.host().run_on_main([&shell, payload = download_event_json(event)] {
            shell.events().emit(std::string(update_progress_event), payload, shell.host());
        });
    }

    ShellCore& shell_;
    Updater updater_;
    // Guards offer_ and package_.
    std::mutex mutex_;
    std::optional<UpdateManifest> offer_;
    std::optional<std::vector<std::uint8_t>> package_;
    WorkQueue queue_;  // last: its worker stops before the rest goes
};

}  // namespace

Updater::Updater(UpdaterSettings settings, SemanticVersion current, UpdaterOptions options)
    : settings_(std::move(settings)), current_(std::move(current)), options_(std::move(options)) {}

// Endpoints are tried in order, and only a failed fetch moves on to the next. The first body
// received decides the outcome, even if its manifest is rejected.
std::expected<std::optional<UpdateManifest>, std::string> Updater::check(std::stop_token stop) const {
    std::string failures;
    for (const std::string& endpoint : settings_.endpoints) {
        auto body = fetch_url(endpoint, options_.manifest_fetch, {}, stop);
        if (!body) {
            failures += (failures.empty() ? "" : "; ") + body.error();
            continue;
        }
        auto manifest = parse_update_manifest(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()),
                                              options_.platform);
        if (!manifest) return std::unexpected(manifest.error());
        // The offer must be strictly newer: with 1.4.0 running, 1.4.0 or 1.3.9 gives an empty
        // optional, which means success without an update.
        if (manifest->version > current_) return std::optional<UpdateManifest>(std::move(*manifest));
        return std::optional<UpdateManifest>{};
    }
    if (failures.empty()) {
        return std::unexpected(updater_failure("Güncelleme adresi ayarlanmamış", "no update endpoint is configured"));
    }
    return std::unexpected(failures);
}

std::expected<std::vector<std::uint8_t>, std::string> Updater::download(
    const UpdateManifest& offer, const std::function<void(const DownloadEvent&)>& on_event, std::stop_token stop) const {
    // Chunks are summed and reported at most once per interval, so a large package does not flood
    // the page with events; the sum of all reports is the received size.
    std::uint64_t pending = 0;
    auto last = std::chrono::steady_clock::now();
    const FetchProgress progress{
        [&](std::optional<std::uint64_t> total) {
            on_event({DownloadEvent::Kind::start, total, 0});
            // The interval starts anew here, so time spent connecting does not count towards the
            // first report.
            last = std::chrono::steady_clock::now();
        },
        [&](std::size_t chunk) {
            // If chunks of 400, 300 and 500 arrive and only the last is past the interval, one
            // report of 1200 goes out and the sum starts again at zero.
            pending += chunk;
            const auto now = std::chrono::steady_clock::now();
            if (now - last < options_.progress_interval) return;
            on_event({DownloadEvent::Kind::progress, std::nullopt, pending});
            pending = 0;
            last = now;
        },
    };
    auto package = fetch_url(offer.url, options_.package_fetch, progress, stop);
    if (!package) return std::unexpected(package.error());
    // Sends what came in since the last report; without it the reports would add up to less than
    // the package.
    if (pending > 0) on_event({DownloadEvent::Kind::progress, std::nullopt, pending});
    // Finish means the transfer is over, not that the package is accepted: the signature is tested
    // afterwards. A failed fetch sends no finish.
    on_event({DownloadEvent::Kind::finish, std::nullopt, 0});
    // Nothing downloaded is handed on unless it carries a valid signature of the configured key.
    if (auto verified = verify_package_signature(*package, offer.signature, settings_); !verified) {
        return std::unexpected(verified.error());
    }
    return package;
}

std::expected<AfterInstall, std::string> Updater::install(const UpdateManifest& offer,
                                                          const std::vector<std::uint8_t>& verified_package) const {
    // Lets the installer test bytes against the same signature and settings itself. It refers to
    // this object and the offer, so it must not be kept beyond the call.
    const auto check_signature = [this, &offer](std::span<const std::uint8_t> package) {
        return verify_package_signature(package, offer.signature, settings_);
    };
    return options_.installer(
        InstallRequest{verified_package, offer.version_text, offer.url, settings_.install_mode, check_signature});
}

Json offer_json(const UpdateManifest& offer, const SemanticVersion& current) {
    Json json = {{"version", offer.version_text}, {"currentVersion", current.text()}};
    // Notes and date are left out when the manifest has none; they are not sent as null.
    if (offer.notes) json["notes"] = *offer.notes;
    if (offer.pub_date) json["pubDate"] = *offer.pub_date;
    return json;
}

Json download_event_json(const DownloadEvent& event) {
    switch (event.kind) {
    case DownloadEvent::Kind::start:
        // An unknown size is sent as null, so the page can tell it from a size of zero.
        return {{"event", "start"}, {"contentLength", event.total ? Json(*event.total) : Json(nullptr)}};
    case DownloadEvent::Kind::progress:
        return {{"event", "progress"}, {"chunkLength", event.chunk}};
    case DownloadEvent::Kind::finish:
        break;
    }
    return {{"event", "finish"}};
}

Plugin updater_plugin(ShellCore& shell, Updater updater) {
    // Shared by the four commands, since std::function needs copyable captures and the state, with
    // its mutex and thread, cannot be copied. When the last command is destroyed, the state goes
    // too and its worker is stopped and joined.
    auto state = std::make_shared<UpdaterState>(shell, std::move(updater));
    return Plugin{"updater",
                  {
                      {"check", [state](const Json&, Responder respond) { state->check(std::move(respond)); }},
                      {"download", [state](const Json&, Responder respond) { state->download(std::move(respond), false); }},
                      {"install", [state](const Json&, Responder respond) { state->install(std::move(respond)); }},
                      {"download_and_install",
                       [state](const Json&, Responder respond) { state->download(std::move(respond), true); }},
                  }};
}

}  // namespace varduna::shell

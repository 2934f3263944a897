/*
 * Runs the updater against a real HTTP server on the loopback interface, through version check,
 * package download, signature check and installation. UpdateSite holds a fresh key, the server and
 * a package signed with that key, and builds Updater objects for a program at 0.3.2 that read
 * their manifest from that server. The first tests call Updater and fetch_url directly. The plugin
 * tests put the same kind of site behind ShellCore and send it commands, while MainLoopHost runs
 * the tasks handed to the main thread on the test's own thread. An installer made by recording
 * notes what it was given instead of installing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <numeric>
#include <optional>

#include "config/app_config.hpp"
#include "fake_host.hpp"
#include "shell/shell_core.hpp"
#include "shell/updater.hpp"
#include "updater_keys.hpp"
#include "updater_server.hpp"

namespace varduna::shell {
namespace {

using testing::Answer;
using testing::bytes_of;
using testing::LoopbackServer;
using testing::TestKey;

// Serves both as the key under "platforms" in the manifest and as UpdaterOptions::platform. The
// two must agree for the updater to find the package entry, whatever system the tests run on.
constexpr const char* platform = "test-platform";

// The signature sits beside the URL inside the platform entry, so a test can pair any package
// address with any signature text, fitting or not.
std::string manifest(const std::string& version, const std::string& url, const std::string& signature) {
    return Json{{"version", version},
                {"notes", "Notlar"},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", {{platform, {{"url", url}, {"signature", signature}}}}}}
        .dump();
}

// Repeats the alphabet, so the content is the same on every run and a lost or shifted piece shows
// in a comparison: index 25 gives 'z' and index 26 gives 'a' again.
std::string package_text(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// An update host on the loopback interface with one manifest and one signed package.
struct UpdateSite {
    // The server member is already listening when this body runs, so server.url can put the real
    // port into the manifest. The default version 0.3.3 is one patch above the 0.3.2 that
    // updater() reports as running, which makes a default site offer an update.
    explicit UpdateSite(const std::string& version = "0.3.3", std::size_t size = 300'000, bool chunked = false)
        : package(package_text(size)) {
        server.set("/pkg/setup.exe", Answer{200, package, chunked});
        server.set("/varduna-updates/latest.json",
                   Answer{200, manifest(version, server.url("/pkg/setup.exe"), key.sign(bytes_of(package)))});
    }

    // The endpoint is replaced after key.settings() has parsed its input, because the parser
    // accepts HTTPS endpoints only and this server speaks plain HTTP. The Updater gets the site's
    // address, so the site has to stay alive while the Updater is in use.
    Updater updater(UpdaterOptions options = test_options()) const {
        UpdaterSettings settings = key.settings();
        settings.endpoints = {server.url("/varduna-updates/latest.json")};
        return Updater(settings, *parse_semantic_version("0.3.2"), std::move(options));
    }

    // The manifest and the package are fetched under separate options, so the loopback switch has
    // to be set on both; with only the first set, a check would work and the download would be
    // refused.
    static UpdaterOptions test_options() {
        UpdaterOptions options;
        options.platform = platform;
        options.manifest_fetch.allow_loopback_http = true;
        options.package_fetch.allow_loopback_http = true;
        options.progress_interval = std::chrono::milliseconds(0);
        return options;
    }

    TestKey key;
    LoopbackServer server;
    std::string package;
};

TEST(UpdaterCheck, OffersOnlyANewerVersion) {
    // The running version is 0.3.2. Semantic versioning puts a pre-release before its release, so
    // 0.3.2-rc.1 is older than the running program, while 0.4.0-beta is still newer because its
    // minor number decides first. A leading "v" is accepted.
    const struct {
        const char* offered;
        bool newer;
    } cases[] = {{"0.3.3", true}, {"0.4.0-beta", true}, {"v1.0.0", true}, {"0.3.2", false}, {"0.3.2-rc.1", false},
                 {"0.3.1", false}};
    for (const auto& c : cases) {
        const UpdateSite site(c.offered);
        const auto offer = site.updater().check();
        // The result has two layers: the outer one says whether the check worked, the inner one
        // whether there is something newer. An old version on the server is therefore a success
        // with an empty offer, not an error.
        ASSERT_TRUE(offer) << c.offered << ": " << offer.error();
        EXPECT_EQ(offer->has_value(), c.newer) << c.offered;
    }
}

TEST(UpdaterCheck, FailsWithTheCause) {
    UpdateSite site;
    UpdaterSettings settings = site.key.settings();
    // Writes the endpoint into the captured settings and builds a new Updater for each call, so no
    // state carries over between cases. Setting the field directly also lets addresses through
    // that parse_updater_settings would reject, which leaves the refusal to the fetch itself.
    const auto check_at = [&](const std::string& endpoint, UpdaterOptions options = UpdateSite::test_options()) {
        settings.endpoints = {endpoint};
        return Updater(settings, {0, 3, 2, {}}, std::move(options)).check();
    };

    // Each failure is a Turkish sentence for the office, then the technical detail for support.
    EXPECT_EQ(check_at(site.server.url("/missing.json")).error(),
              "Sunucu isteği hatayla yanıtladı (" + site.server.url("/missing.json") + " answered with status 404)");

    // 2 << 20 is 2,097,152 bytes, twice the manifest limit of 1,048,576 that the message names.
    site.server.set("/big.json", Answer{200, std::string(2 << 20, ' ')});
    EXPECT_EQ(check_at(site.server.url("/big.json")).error(),
              "Sunucunun yanıtı izin verilen boyuttan büyük (the answer of " + site.server.url("/big.json") +
                  " is larger than 1048576 bytes)");
    // Without a Content-Length the size is not announced, so the limit has to hold while the body
    // arrives. Only the start of the message is compared here.
    site.server.set("/big-chunked.json", Answer{200, std::string(2 << 20, ' '), true});
    EXPECT_TRUE(check_at(site.server.url("/big-chunked.json"))
                    .error()
                    .starts_with("Sunucunun yanıtı izin verilen boyuttan büyük (the answer of "));

    site.server.set("/broken.json", Answer{200, "<html>"});
    EXPECT_EQ(check_at(site.server.url("/broken.json")).error(),
              "Sunucudaki güncelleme bilgisi bozuk (the update manifest is not a JSON object)");

    // Without the test switch plain http is refused before any request is made, loopback or not.
    const int before = site.server.requests();
    EXPECT_EQ(check_at(site.server.url("/varduna-updates/latest.json"), UpdaterOptions{}).error(),
              "Güncelleme adresi HTTPS değil (refusing a non-HTTPS address: " +
                  site.server.url("/varduna-updates/latest.json") + ")");
    // The loopback switch is on in this call, through the default options, and still does not open
    // plain HTTP to another host.
    EXPECT_EQ(check_at("http://example.com/latest.json").error(),
              "Güncelleme adresi HTTPS değil (refusing a non-HTTPS address: http://example.com/latest.json)");
    EXPECT_EQ(site.server.requests(), before);

    // Relies on nothing listening on port 1 of the loopback address, so the connection is refused
    // at once and no outside network is needed.
    EXPECT_EQ(check_at("http://127.0.0.1:1/latest.json").error(),
              "Sunucuya bağlanılamadı; internet bağlantısını denetleyin (cannot download http://127.0.0.1:1/latest.json: "
              "Couldn't connect to server)");

    // The parser rejects an empty list, so this state is reached only by setting the field by
    // hand; check() must report it rather than index into nothing.
    settings.endpoints = {};
    EXPECT_EQ(Updater(settings, {0, 3, 2, {}}, UpdateSite::test_options()).check().error(),
              "Güncelleme adresi ayarlanmamış (no update endpoint is configured)");
}

TEST(UpdaterFetch, TellsTheCauseOfAFailedTransferInTurkish) {
    // Several curl codes share one sentence where the user would do the same about them, such as a
    // receive error and a partial file. The last two rows have no sentence of their own and get
    // the general one.
    const struct {
        CURLcode result;
        const char* sentence;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, "Sunucu bulunamadı; internet bağlantısını denetleyin"},
        {CURLE_COULDNT_CONNECT, "Sunucuya bağlanılamadı; internet bağlantısını denetleyin"},
        {CURLE_RECV_ERROR, "Sunucuyla bağlantı yarıda kesildi"},
        {CURLE_PARTIAL_FILE, "Sunucuyla bağlantı yarıda kesildi"},
        {CURLE_OPERATION_TIMEDOUT, "Sunucu zamanında yanıt vermedi"},
        {CURLE_SSL_CONNECT_ERROR, "Sunucuyla güvenli bağlantı kurulamadı"},
        {CURLE_PEER_FAILED_VERIFICATION, "Sunucunun sertifikası doğrulanamadı"},
        {CURLE_SSL_CACERT_BADFILE, "Sunucunun sertifikası doğrulanamadı"},
        {CURLE_FILESIZE_EXCEEDED, "Sunucunun yanıtı izin verilen boyuttan büyük"},
        {CURLE_HTTP_RETURNED_ERROR, "Sunucu isteği hatayla yanıtladı"},
        {CURLE_ABORTED_BY_CALLBACK, "İndirme durduruldu"},
        {CURLE_URL_MALFORMAT, "Güncelleme adresi geçersiz"},
        {CURLE_TOO_MANY_REDIRECTS, "İndirme başarısız oldu"},
        {CURLE_UNSUPPORTED_PROTOCOL, "İndirme başarısız oldu"},
    };
    for (const auto& c : cases) EXPECT_EQ(transfer_failure_sentence(c.result), c.sentence) << curl_easy_strerror(c.result);
}

// The test switch lets plain http reach 127.0.0.1 only: the host is the one curl connects to,
// whatever stands before it as a user name.
TEST(UpdaterFetch, TheLoopbackSwitchGoesByTheHostCurlConnectsTo) {
    LoopbackServer server;
    server.set("/x", Answer{200, "answer"});
    const std::string port = std::to_string(server.port());
    FetchOptions options{.max_bytes = 1000, .total_timeout_seconds = 10, .allow_loopback_http = true};
    const struct {
        std::string url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/x", true},
        {"http://user@127.0.0.1:" + port + "/x", true},
        {"http://127.0.0.1:1@localhost:" + port + "/x", false},
        {"http://127.0.0.1@localhost:" + port + "/x", false},
        {"http://127.0.0.1:" + port + "@localhost:" + port + "/x", false},
        {"http://localhost:" + port + "/x", false},
        {"http://127.0.0.1.localhost:" + port + "/x", false},
        {"ftp://127.0.0.1:" + port + "/x", false},
    };
    for (const auto& c : cases) {
        const int before = server.requests();
        const auto body = fetch_url(c.url, options);
        if (c.allowed) {
            EXPECT_TRUE(body && *body == bytes_of("answer")) << c.url << (body ? "" : ": " + body.error());
        } else {
            // Stands in a fixed text when the fetch succeeded, since error() may only be read from
            // a failed result; a wrongly allowed URL then shows up as a plain mismatch.
            EXPECT_EQ(body ? std::string("an answer") : body.error(),
                      "Güncelleme adresi HTTPS değil (refusing a non-HTTPS address: " + c.url + ")");
            // The error text alone would not prove that the refusal came before the connection;
            // the unchanged request count does.
            EXPECT_EQ(server.requests(), before) << c.url << " reached the server";
        }
    }
}

// Runs a check and then the download, leaving the outcome in result and returning the events in
// the order they came. The site must offer a newer version, because the offer is dereferenced
// through both layers. EXPECT is used since the ASSERT macros need a function returning void.
std::vector<DownloadEvent> download_events(const UpdateSite& site, std::expected<std::vector<std::uint8_t>, std::string>& result) {
    const Updater updater = site.updater();
    const auto offer = updater.check();
    EXPECT_TRUE(offer && *offer);
    std::vector<DownloadEvent> events;
    result = updater.download(**offer, [&](const DownloadEvent& event) { events.push_back(event); });
    return events;
}

// Adds up the chunk field of all events, start and finish included, so the total matches the
// package size only if those two carry zero. The std::uint64_t{0} start value keeps the sum in 64
// bits.
std::uint64_t received(const std::vector<DownloadEvent>& events) {
    return std::accumulate(events.begin(), events.end(), std::uint64_t{0},
                           [](std::uint64_t sum, const DownloadEvent& e) { return sum + e.chunk; });
}

// Runs once with a Content-Length and once chunked, as the two differ only in whether the total is
// known at the start.
TEST(UpdaterDownload, ReportsStartChunksAndFinishAroundAVerifiedPackage) {
    for (const bool chunked : {false, true}) {
        const UpdateSite site("0.3.3", 300'000, chunked);
        std::expected<std::vector<std::uint8_t>, std::string> result;
        const auto events = download_events(site, result);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, bytes_of(site.package));
        // One start, at least one progress and one finish. How many progress events come depends
        // on how the transfer is split, so only their kind and their sum are checked.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front().kind, DownloadEvent::Kind::start);
        EXPECT_EQ(events.front().total, chunked ? std::nullopt : std::optional<std::uint64_t>(300'000));
        EXPECT_EQ(events.back().kind, DownloadEvent::Kind::finish);
        for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].kind, DownloadEvent::Kind::progress);
        EXPECT_EQ(received(events), 300'000u);
    }
}

TEST(UpdaterDownload, RefusesATamperedOrOversizedPackage) {
    UpdateSite site;
    std::string tampered = site.package;
    // Flips one bit and keeps the length: index 1000 holds 'm' (1000 % 26 is 12) and becomes 'l'.
    // The manifest still has the signature of the untouched package, so only the signature check
    // can notice.
    tampered[1000] ^= 1;
    site.server.set("/pkg/setup.exe", Answer{200, tampered});
    std::expected<std::vector<std::uint8_t>, std::string> result;
    download_events(site, result);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "İndirilen güncelleme imzasıyla uyuşmuyor (the update package does not match its signature)");

    UpdaterOptions small = UpdateSite::test_options();
    // The server still sends the tampered 300,000 bytes, so getting the size message instead of
    // the signature message shows that the limit of 1000 ends the transfer first.
    small.package_fetch.max_bytes = 1000;
    const Updater updater = site.updater(small);
    const auto offer = updater.check();
    ASSERT_TRUE(offer && *offer);
    EXPECT_EQ(updater.download(**offer, [](const DownloadEvent&) {}).error(),
              "Sunucunun yanıtı izin verilen boyuttan büyük (the answer of " + site.server.url("/pkg/setup.exe") +
                  " is larger than 1000 bytes)");
}

// A desktop whose main thread is the test: tasks handed over from the worker wait until pumped.
class MainLoopHost : public testing::FakeHost {
public:
    // May be called from any thread. The lock covers only the queue and is released before the
    // notify, so the woken thread need not wait for it.
    void run_on_main(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_one();
    }
    // Runs queued tasks on the calling thread until done() holds, and returns false if it does not
    // within the time limit. done() is tested before each task, so a condition already met runs
    // nothing, and tasks left over stay queued for the next call.
    bool pump_until(const std::function<bool()>& done) {
        // One deadline for the whole call, not 20 seconds per task, so a steady flow of tasks does
        // not renew the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!ready_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // The task runs without the lock because it may call run_on_main itself, which would
            // deadlock on this non-recursive mutex.
            lock.unlock();
            task();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

// A whole shell core with the updater plugin, talking to its own UpdateSite. core is declared last
// and so destroyed first, before the context, host and bridge it was built from.
struct PluginFixture {
    explicit PluginFixture(UpdaterOptions options) {
        config::build_app_context(context, AssetTable{});
        core.emplace(*context, host, bridge, BaseFolders{});
        core->add_plugin(updater_plugin(*core, site.updater(std::move(options))));
    }

    // Sends one command and waits for its reply. The reply may come during handle_message or later
    // from a pumped task; pump_until covers both, since it tests the condition before waiting.
    // After a timeout the test goes on with a rejected reply instead of an empty optional.
    Reply call(const std::string& cmd, const Json& args = Json::object()) {
        std::optional<Reply> reply;
        core->handle_message({{"cmd", cmd}, {"args", args}}, {"main", std::string(config::page_origin)},
                             [&](Reply r) { reply = std::move(r); });
        EXPECT_TRUE(host.pump_until([&] { return reply.has_value(); })) << cmd << " never answered";
        return reply.value_or(reject("no reply"));
    }

    UpdateSite site;
    std::optional<config::AppContext> context;
    MainLoopHost host;
    lib::Bridge bridge;
    std::optional<ShellCore> core;
};

// What the recording installer saw on its latest call, with a count of the calls.
struct Installed {
    std::vector<std::uint8_t> package;
    std::string version, mode;
    int calls = 0;
    // What the request's signature check says of the package, and of one changed byte of it.
    bool accepts_package = false;
    std::string on_changed_byte;
};

// The installer writes through a reference, so installed must outlive the options and whatever
// holds them; the tests declare it before the PluginFixture. The after value is handed back as the
// installer's answer and decides whether the program keeps running or exits.
UpdaterOptions recording(Installed& installed, AfterInstall after = AfterInstall::keep_running) {
    UpdaterOptions options = UpdateSite::test_options();
    options.installer = [&installed, after](const InstallRequest& request) -> std::expected<AfterInstall, std::string> {
        ++installed.calls;
        installed.package.assign(request.package.begin(), request.package.end());
        installed.version = request.version;
        installed.mode = request.install_mode;
        installed.accepts_package = request.check_signature(request.package).has_value();
        // Changes a copy, so the recorded package keeps the bytes that were really handed over.
        auto changed = installed.package;
        changed.front() ^= 1;
        installed.on_changed_byte = request.check_signature(changed).error();
        return after;
    };
    return options;
}

TEST(UpdaterPlugin, ChecksDownloadsWithEventsAndInstallsTheVerifiedPackage) {
    Installed installed;
    PluginFixture app(recording(installed));
    // Subscribes before the download starts, so that the start event is among those recorded.
    ASSERT_TRUE(app.call("plugin:event|listen", {{"event", "varduna://update-progress"}, {"handler", 1}}).resolved);

    const Reply check = app.call("plugin:updater|check");
    ASSERT_TRUE(check.resolved) << check.value;
    // The reply uses camelCase names, unlike the manifest's pub_date, and currentVersion is the
    // 0.3.2 given to the Updater.
    EXPECT_EQ(check.value, (Json{{"version", "0.3.3"}, {"currentVersion", "0.3.2"}, {"notes", "Notlar"},
                                 {"pubDate", "2026-12-01T10:00:00Z"}}));

    const Reply done = app.call("plugin:updater|download_and_install");
    ASSERT_TRUE(done.resolved) << done.value;
    EXPECT_EQ(done.value, nullptr);
    EXPECT_EQ(installed.calls, 1);
    EXPECT_EQ(installed.package, bytes_of(app.site.package));
    EXPECT_EQ(installed.version, "0.3.3");
    EXPECT_EQ(installed.mode, "passive");
    // The installer can check the package it saved against the offer's signature once more.
    EXPECT_TRUE(installed.accepts_package);
    EXPECT_EQ(installed.on_changed_byte,
              "İndirilen güncelleme imzasıyla uyuşmuyor (the update package does not match its signature)");

    const auto& events = app.host.page_events;
    ASSERT_GE(events.size(), 3u);
    std::uint64_t sum = 0;
    for (const auto& [name, payload] : events) {
        EXPECT_EQ(name, "varduna://update-progress");
        // Only progress payloads carry chunkLength; start has contentLength and finish has
        // neither.
        if (payload["event"] == "progress") sum += payload["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(events.front().second, (Json{{"event", "start"}, {"contentLength", 300'000}}));
    EXPECT_EQ(events.back().second, (Json{{"event", "finish"}}));
    EXPECT_EQ(sum, 300'000u);
    EXPECT_TRUE(app.host.calls.empty());  // keep running: the page asks for the restart
}

TEST(UpdaterPlugin, DownloadThenInstallAndTheExitAWindowsInstallerNeeds) {
    Installed installed;
    PluginFixture app(recording(installed, AfterInstall::exit_now));
    // Nothing has been checked or downloaded yet, so both commands must fail with a message of
    // their own. The order then goes check, download, install, and the count at 0 shows that
    // download alone does not install.
    EXPECT_EQ(app.call("plugin:updater|install").value,
              "Kurulacak indirilmiş güncelleme yok (no downloaded update to install)");
    EXPECT_EQ(app.call("plugin:updater|download").value,
              "İndirilecek güncelleme yok; önce güncellemeleri denetleyin (no update to download: check for one first)");
    ASSERT_TRUE(app.call("plugin:updater|check").resolved);
    ASSERT_TRUE(app.call("plugin:updater|download").resolved);
    EXPECT_EQ(installed.calls, 0);
    ASSERT_TRUE(app.call("plugin:updater|install").resolved);
    EXPECT_EQ(installed.package, bytes_of(app.site.package));
    // The reply to install can arrive before the exit is requested, so the loop is pumped further
    // until the host has recorded a call.
    ASSERT_TRUE(app.host.pump_until([&] { return !app.host.calls.empty(); }));
    EXPECT_EQ(app.host.calls, std::vector<std::string>{"exit 0"});
    EXPECT_EQ(app.call("plugin:updater|install").value,
              "Kurulacak indirilmiş güncelleme yok (no downloaded update to install)");  // used up
}

TEST(UpdaterPlugin, NothingUnverifiedReachesTheInstaller) {
    Installed installed;
    PluginFixture app(recording(installed));
    // One byte more than was signed, 300,001 in place of 300,000, while the manifest and its
    // signature stay as they were.
    app.site.server.set("/pkg/setup.exe", Answer{200, app.site.package + "x"});
    ASSERT_TRUE(app.call("plugin:updater|check").resolved);
    const Reply done = app.call("plugin:updater|download_and_install");
    EXPECT_FALSE(done.resolved);
    EXPECT_EQ(done.value, "İndirilen güncelleme imzasıyla uyuşmuyor (the update package does not match its signature)");
    // Splitting the work into separate commands gives no other result: the download is rejected
    // again and leaves nothing for install to use.
    EXPECT_FALSE(app.call("plugin:updater|download").resolved);
    EXPECT_EQ(app.call("plugin:updater|install").value,
              "Kurulacak indirilmiş güncelleme yok (no downloaded update to install)");
    EXPECT_EQ(installed.calls, 0);
}

TEST(UpdaterPlugin, CurrentProgramGetsNullAndThisPlatformCannotInstall) {
    PluginFixture app(UpdateSite::test_options());
    // Offers the version already running. The signature text was not made by the test key, yet the
    // check succeeds with null, because there is no update to offer.
    app.site.server.set("/varduna-updates/latest.json",
                        Answer{200, manifest("0.3.2", app.site.server.url("/pkg/setup.exe"), "c2ln")});
    const Reply current = app.call("plugin:updater|check");
    ASSERT_TRUE(current.resolved);
    EXPECT_EQ(current.value, nullptr);

    const auto package = bytes_of("x");
    // Accepts any bytes, so the failure below can only come from the platform and not from the
    // signature. install_update is called directly here, without the recording installer.
    const auto accept = [](std::span<const std::uint8_t>) -> std::expected<void, std::string> { return {}; };
    EXPECT_EQ(install_update({package, "0.3.3", "https://h/setup.exe", "passive", accept}).error(),
              "Güncelleme yalnızca Windows'ta kurulabilir (installing an update needs Windows)");
}

}  // namespace
}  // namespace varduna::shell

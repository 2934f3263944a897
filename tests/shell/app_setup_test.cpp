/*
 * Checks what setup_app adds to a ShellCore: the updater plugin and a listener that shows the main
 * window on app-ready. Started builds the context, the fake host, the bridge and the core; the
 * tests run the set-up, emit events and compare the calls the host recorded.
 */
#include <gtest/gtest.h>

#include <optional>

#include "config/app_config.hpp"
#include "fake_host.hpp"
#include "shell/app_setup.hpp"

namespace varduna::shell {
namespace {

using testing::FakeHost;

struct Started {
    explicit Started(Json plugins = config::plugin_section()) {
        config::build_app_context(context, AssetTable{});
        // The plugin section is replaced before the core is built, so a test can start the core
        // with settings that the set-up rejects.
        context->plugins = std::move(plugins);
        core.emplace(*context, host, bridge, BaseFolders{});
    }
    std::optional<config::AppContext> context;
    FakeHost host;
    lib::Bridge bridge;
    // Declared last and so destroyed first, while the context, host and bridge it was built from
    // still exist.
    std::optional<ShellCore> core;
};

TEST(AppSetup, AddsTheUpdaterAndShowsTheWindowOnEveryAppReady) {
    Started app;
    ASSERT_TRUE(setup_app(*app.core).has_value());
    EXPECT_EQ(app.core->plugin_names(), (std::vector<std::string>{"app", "event", "updater"}));
    EXPECT_TRUE(app.host.calls.empty());  // the set-up itself shows nothing

    app.core->events().emit("app-ready", nullptr, app.host);
    app.core->events().emit("app-ready", {{"ignored", true}}, app.host);  // a payload changes nothing
    EXPECT_EQ(app.host.calls, (std::vector<std::string>{"show main", "show main"}));
    app.core->events().emit("app-ready-not", nullptr, app.host);
    // Event names are compared whole, so a longer name with the same beginning adds no call.
    EXPECT_EQ(app.host.calls.size(), 2u);
}

TEST(AppSetup, AppReadyFromThePageGoesThroughEmit) {
    Started app;
    ASSERT_TRUE(setup_app(*app.core).has_value());
    std::optional<Reply> reply;
    app.core->handle_message({{"cmd", "plugin:event|emit"}, {"args", {{"event", "app-ready"}, {"payload", nullptr}}}},
                             {"main", "app://localhost"}, [&](Reply r) { reply = r; });
    ASSERT_TRUE(reply && reply->resolved);
    EXPECT_EQ(app.host.calls, std::vector<std::string>{"show main"});
}

TEST(AppSetup, UndeliverableShowRequestIsIgnored) {
    Started app;
    app.host.fail_show = true;
    ASSERT_TRUE(setup_app(*app.core).has_value());
    app.core->events().emit("app-ready", nullptr, app.host);
    // The attempt is recorded even though it fails, and the failure does not reach the emitter.
    EXPECT_EQ(app.host.calls, std::vector<std::string>{"show main"});
}

TEST(AppSetup, WithoutWindowMainNothingListens) {
    Started app;
    app.host.main_window = false;
    ASSERT_TRUE(setup_app(*app.core).has_value());
    app.core->events().emit("app-ready", nullptr, app.host);
    EXPECT_TRUE(app.host.calls.empty());
}

TEST(AppSetup, RejectedUpdaterSettingsFailTheSetUpBeforeAnyListener) {
    Json plugins = config::plugin_section();
    plugins["updater"]["pubkey"] = "bm90IGEga2V5";
    Started app(plugins);
    const auto result = setup_app(*app.core);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("updater: invalid pubkey")) << result.error();
    // The failed set-up must not leave a listener behind, so this event shows nothing.
    app.core->events().emit("app-ready", nullptr, app.host);
    EXPECT_TRUE(app.host.calls.empty());
}

}  // namespace
}  // namespace varduna::shell

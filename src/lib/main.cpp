// The process entry: assembles the shell with its plug-ins, builds the built-in configuration on a
// thread of its own, and runs the window. Every start-up failure ends the process with status 101
// and one line on the error output.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_config.hpp"
#include "lib/bridge.hpp"
#include "shell/app_setup.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/page_assets.hpp"
#include "shell/standard_plugins.hpp"

namespace {

using namespace varduna;

constexpr int failure_status = 101;
constexpr std::size_t config_stack_bytes = 8 * 1024 * 1024;

// Test runs only (tests/shell/window_test.sh): VARDUNA_TEST_FAULT names one start-up failure to
// provoke ("config-thread", "config-build", "updater-key"); VARDUNA_TEST_SHOW_DELAY_MS holds back
// showing the window so that the hidden window can be watched.
std::string_view test_fault() {
    const char* fault = std::getenv("VARDUNA_TEST_FAULT");
    return fault ? fault : "";
}

int test_show_delay_ms() {
    const char* delay = std::getenv("VARDUNA_TEST_SHOW_DELAY_MS");
    return delay ? std::atoi(delay) : 0;
}

[[noreturn]] void fail(const std::string& line) {
    std::cerr << line << std::endl;
    std::exit(failure_status);
}

struct ConfigJob {
    shell::AssetTable assets;
    std::optional<config::AppContext> context;
    bool failed = false;
};

void* build_configuration(void* data) {
    auto* job = static_cast<ConfigJob*>(data);
    pthread_setname_np(pthread_self(), "varduna-config");
    try {
        if (test_fault() == "config-build") throw std::runtime_error("provoked configuration failure");
        config::run_app_context(job->context, std::move(job->assets));
    } catch (...) {
        job->failed = true;
    }
    return nullptr;
}

// Builds the configuration on a named thread with an 8 MiB stack and takes it over once the thread
// has ended.
config::AppContext build_configuration_on_its_thread() {
    ConfigJob job{shell::embedded_page_assets(), std::nullopt, false};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const std::size_t stack = test_fault() == "config-thread" ? static_cast<std::size_t>(-1) / 2 : config_stack_bytes;
    int error = pthread_attr_setstacksize(&attributes, stack);
    pthread_t thread{};
    if (error == 0) error = pthread_create(&thread, &attributes, build_configuration, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    pthread_join(thread, nullptr);
    if (job.failed || !job.context) fail("the generated application context failed during its creation");
    return std::move(*job.context);
}

int run_app() {
    shell::gtk::ShellBuilder builder;
    builder.plugin(shell::opener_plugin)
        .plugin(shell::dialog_plugin)
        .plugin(shell::fs_plugin)
        .plugin(shell::shell_plugin)
        .plugin(shell::process_plugin)
        .setup(shell::setup_app)
        .invoke_handler(lib::Bridge::with_all_commands())
        .show_delay_ms(test_show_delay_ms());

    config::AppContext context = build_configuration_on_its_thread();
    if (test_fault() == "updater-key") context.plugins["updater"]["pubkey"] = "bm90IGEga2V5";

    const auto status = builder.run(std::move(context));
    if (!status) fail("error while running the application: " + status.error());
    return *status;
}

int app_main() { return run_app(); }

}  // namespace

int main() { return app_main(); }

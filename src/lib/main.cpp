// The process entry: assembles the shell with its plug-ins, builds the built-in configuration on a
// thread of its own, and runs the window. Every start-up failure ends the process with status 101
// and one line on the error output.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "config/app_config.hpp"
#include "lib/bridge.hpp"
#include "shell/app_setup.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/test_switches.hpp"
#include "shell/page_assets.hpp"
#include "shell/standard_plugins.hpp"

namespace {

using namespace varduna;

constexpr int failure_status = 101;
constexpr std::size_t config_stack_bytes = 8 * 1024 * 1024;
namespace test_switches = shell::gtk::test_switches;

// std::exit does not unwind the stack, so the destructors of locals in the calling functions, such
// as the builder in run_app, do not run.
[[noreturn]] void fail(const std::string& line) {
    std::cerr << line << std::endl;
    std::exit(failure_status);
}

// Shared by the starting thread and the configuration thread without a lock: the starter fills it
// before pthread_create and looks at it again only after pthread_join.
struct ConfigJob {
    shell::AssetTable assets;
    std::optional<config::AppContext> context;
    bool failed = false;
};

void* build_configuration(void* data) {
    auto* job = static_cast<ConfigJob*>(data);
    // Linux allows 15 characters for a thread name; this one has 14, and a longer name would be
    // refused.
    pthread_setname_np(pthread_self(), "varduna-config");
    // An exception leaving the thread's start function would terminate the process, so it is
    // reduced to a flag and the starting thread prints the failure.
    try {
        if constexpr (test_switches::enabled) {
            if (test_switches::fault() == "config-build") throw std::runtime_error("provoked configuration failure");
        }
        config::run_app_context(job->context, std::move(job->assets));
    } catch (...) {
        job->failed = true;
    }
    return nullptr;
}

// Builds the configuration on a named thread with an 8 MiB stack and takes it over once the thread
// has ended.
config::AppContext build_configuration_on_its_thread() {
    // The job lives on this stack frame, so the function must not return before the thread has
    // ended.
    ConfigJob job{shell::embedded_page_assets(), std::nullopt, false};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    std::size_t stack = config_stack_bytes;
    if constexpr (test_switches::enabled) {
        // A stack of half the address range cannot be provided, which provokes the thread creation
        // failure reported below.
        if (test_switches::fault() == "config-thread") stack = static_cast<std::size_t>(-1) / 2;
    }
    // The pthread calls return their error number instead of setting errno, so `error` is what
    // strerror gets. If the size is refused, the thread is not created, and the attributes are
    // destroyed on both paths.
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
    // Plug-ins, setup and the command bridge are in place before the context is built, and the
    // context is handed over only in run, which starts the application.
    shell::gtk::ShellBuilder builder;
    builder.plugin(shell::opener_plugin)
        .plugin(shell::dialog_plugin)
        .plugin(shell::fs_plugin)
        .plugin(shell::shell_plugin)
        .plugin(shell::process_plugin)
        .setup(shell::setup_app)
        .invoke_handler(lib::Bridge::with_all_commands());

    config::AppContext context = build_configuration_on_its_thread();
    // The key has to be replaced before run takes the context over. With the switches disabled,
    // this branch is left out of the program.
    if constexpr (test_switches::enabled) {
        if (test_switches::fault() == "updater-key") context.plugins["updater"]["pubkey"] = "bm90IGEga2V5";
    }

    const auto status = builder.run(std::move(context));
    if (!status) fail("error while running the application: " + status.error());
    // A run that ends normally supplies the exit status of the process itself; only a failed one
    // ends with failure_status.
    return *status;
}

int app_main() { return run_app(); }

}  // namespace

int main() { return app_main(); }

/*
 * Reads the window test's settings from the environment and runs its script in the page. An unset
 * variable reads as empty, which means no fault, no delay and no script. run_page_script returns
 * at once; the result is printed later from the main loop, in on_page_script_done.
 */
#include "shell/gtk/test_switches.hpp"

#ifdef VARDUNA_WINDOW_TEST

#include <cstdio>
#include <cstdlib>

#include "shell/gtk/gobject_ptr.hpp"

namespace varduna::shell::gtk::test_switches {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void on_page_script_done(GObject* view, GAsyncResult* result, gpointer) {
    GError* raw = nullptr;
    GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
    GErrorPtr error(raw);
    // Both a missing value and one without a JSON form, such as undefined, print as "null".
    GCharPtr json(value ? jsc_value_to_json(value.get(), 0) : nullptr);
    if (error) {
        std::printf("page-script failed: %s\n", error->message);
    } else {
        std::printf("page-script: %s\n", json ? json.get() : "null");
    }
    // Standard output is block-buffered when piped, so a waiting reader would not see the line
    // yet.
    std::fflush(stdout);
}

}  // namespace

std::string fault() { return variable("VARDUNA_TEST_FAULT"); }

// atoi gives 0 for empty or non-numeric text, and the caller delays only for values above 0.
int show_delay_ms() { return std::atoi(variable("VARDUNA_TEST_SHOW_DELAY_MS").c_str()); }

void run_page_script(WebKitWebView* view) {
    const std::string script = variable("VARDUNA_TEST_PAGE_SCRIPT");
    if (script.empty()) return;
    g_object_ref(view);  // held until the script has answered
    webkit_web_view_call_async_javascript_function(
        view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            on_page_script_done(source, result, data);
            g_object_unref(source);
        },
        nullptr);
}

}  // namespace varduna::shell::gtk::test_switches

#endif

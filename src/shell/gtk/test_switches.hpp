// The switches of the window test build (varduna-window-test, compiled with VARDUNA_WINDOW_TEST),
// which tests/shell/window_test.sh sets through the environment. Every use stands under
// `if constexpr (test_switches::enabled)`, so the shipped program, where `enabled` is false, holds
// neither the switches nor the code that they drive.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace varduna::shell::gtk::test_switches {

#ifdef VARDUNA_WINDOW_TEST
inline constexpr bool enabled = true;
#else
inline constexpr bool enabled = false;
#endif

// VARDUNA_TEST_FAULT: the start-up failure to provoke: "config-thread", "config-build" or
// "updater-key"; empty for none.
std::string fault();

// VARDUNA_TEST_SHOW_DELAY_MS: how long a request to show the window is held back, so that the
// hidden window can be watched.
int show_delay_ms();

// VARDUNA_TEST_PAGE_SCRIPT: the body of an async function that runs in the page once the window is
// on screen; its result is written to standard output as one line "page-script: JSON".
void run_page_script(WebKitWebView* view);

}  // namespace varduna::shell::gtk::test_switches

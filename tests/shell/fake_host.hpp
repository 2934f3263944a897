// A desktop that records what the plug-ins asked of it and answers dialogs from a list.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "shell/host.hpp"

namespace varduna::shell::testing {

class FakeHost : public Host {
public:
    // Used up from the front, one for each dialog opened.
    std::deque<DialogChoice> dialog_answers;
    std::vector<DialogOptions> dialogs;
    std::vector<std::string> calls;  // "open_path <path>", "show main", "exit 3", ...
    std::vector<std::pair<std::string, Json>> page_events;
    // Set to false to act as if the main window were gone; other labels are unknown either way.
    bool main_window = true;
    bool fail_show = false;

    // Calls done before returning, so a test can look at the reply right after the call that
    // opened the dialog.
    void open_dialog(const DialogOptions& options, std::function<void(DialogChoice)> done) override {
        dialogs.push_back(options);
        // With no answer queued the choice is an empty list, which the dialog plug-in reports as
        // cancelled.
        DialogChoice answer = std::vector<std::string>{};
        if (!dialog_answers.empty()) {
            answer = dialog_answers.front();
            dialog_answers.pop_front();
        }
        done(answer);
    }
    std::expected<void, std::string> open_path(const std::string& path) override {
        calls.push_back("open_path " + path);
        return {};
    }
    std::expected<void, std::string> open_url(const std::string& url) override {
        calls.push_back("open_url " + url);
        return {};
    }
    std::expected<void, std::string> reveal_items(const std::vector<std::string>& paths) override {
        // Adds one record per path, so an empty list leaves no trace.
        for (const auto& path : paths) calls.push_back("reveal " + path);
        return {};
    }
    bool has_window(std::string_view label) const override { return main_window && label == "main"; }
    std::expected<void, std::string> show_window(std::string_view label) override {
        // Recorded before the failure check, so a failed attempt shows up in calls as well.
        calls.push_back("show " + std::string(label));
        if (fail_show) return std::unexpected("event loop gone");
        return {};
    }
    // Only notes the request; the test process keeps running.
    void exit(int code) override { calls.push_back("exit " + std::to_string(code)); }
    void restart() override { calls.push_back("restart"); }
    void emit_to_page(std::string_view event, const Json& payload) override {
        // Copies the name and the payload, so the record stays valid after the caller's view is
        // gone.
        page_events.emplace_back(std::string(event), payload);
    }
};

}  // namespace varduna::shell::testing

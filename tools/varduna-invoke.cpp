// Sends one call through the command bridge, as the page would, and prints the answer as the last
// line: the resolved value as JSON (exit 0) or the rejection text as a JSON string (exit 1).
//
//   varduna-invoke [--now YYYY-MM-DDTHH:MM:SS] [--raw] NAME ['JSON-ARGS']
//
// --now fixes the local clock for the call; --raw sends JSON-ARGS as a raw byte body.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "lib/bridge.hpp"
#include "lib/reply_json.hpp"
#include "platform/local_time.hpp"

namespace {

int usage() {
    std::cerr << "usage: varduna-invoke [--now YYYY-MM-DDTHH:MM:SS] [--raw] NAME ['JSON-ARGS']\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varduna;
    bool raw = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--raw") {
            raw = true;
        } else if (option == "--now" && i + 1 < argc) {
            auto now = platform::parse_iso_date_time(argv[++i]);
            if (!now) return usage();
            platform::set_local_now_override(*now);
        } else {
            break;
        }
    }
    if (i >= argc || argc - i > 2) return usage();

    lib::Request request{argv[i], lib::Json::object()};
    const std::string args_text = i + 1 < argc ? argv[i + 1] : "{}";
    if (raw) {
        request.args = lib::RawBody(args_text.begin(), args_text.end());
    } else {
        request.args = lib::Json::parse(args_text, nullptr, false);
        if (std::get<lib::Json>(request.args).is_discarded()) {
            std::cerr << "varduna-invoke: JSON-ARGS is not JSON\n";
            return 2;
        }
    }

    const lib::Bridge bridge = lib::Bridge::with_all_commands();
    const auto reply = bridge.call(request);
    std::cout.flush();
    std::fflush(stdout);
    if (!reply) {
        std::cout << lib::write_reply_json(lib::command_not_found_text(request.name)) << '\n';
        return 1;
    }
    std::cout << lib::write_reply_json(reply->value) << '\n';
    return reply->resolved ? 0 : 1;
}

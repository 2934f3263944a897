// Calls one command as the page does: through the bridge with every command registered, in this
// process or through the command-line caller tools/varduna-invoke in a child process.
#pragma once

#include <gtest/gtest.h>

#include "lib/bridge.hpp"
#include "platform/process.hpp"

namespace varduna::test {

inline lib::Reply invoke(std::string name, lib::Json args = lib::Json::object()) {
    static const lib::Bridge bridge = lib::Bridge::with_all_commands();
    auto reply = bridge.call(lib::Request{std::move(name), std::move(args)});
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(lib::Reply{});
}

// The same call through varduna-invoke, which prints the answer as its last line.
inline lib::Reply invoke_tool(const std::string& name, const lib::Json& args = lib::Json::object()) {
    const auto run = platform::run_process(
        {.program = std::string(VARDUNA_BINARY_DIR) + "/varduna-invoke", .arguments = {name, args.dump()}, .environment = {}});
    EXPECT_TRUE(run.has_value()) << run.error();
    if (!run) return {};
    std::string_view output = run->standard_output;
    while (output.ends_with('\n')) output.remove_suffix(1);
    const std::size_t last_line = output.rfind('\n');
    lib::Reply reply;
    reply.resolved = run->exit_code == 0;
    reply.value = lib::Json::parse(output.substr(last_line == std::string_view::npos ? 0 : last_line + 1));
    return reply;
}

// The rejection text of a call that should fail.
inline std::string rejection(const lib::Reply& reply) {
    EXPECT_FALSE(reply.resolved) << reply.value.dump();
    return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
}

}  // namespace varduna::test

// Calls one command through the bridge with every command registered, as the shell does.
#pragma once

#include <gtest/gtest.h>

#include "lib/bridge.hpp"

namespace varduna::test {

inline lib::Reply invoke(std::string name, lib::Json args = lib::Json::object()) {
    static const lib::Bridge bridge = lib::Bridge::with_all_commands();
    auto reply = bridge.call(lib::Request{std::move(name), std::move(args)});
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(lib::Reply{});
}

// The rejection text of a call that should fail.
inline std::string rejection(const lib::Reply& reply) {
    EXPECT_FALSE(reply.resolved) << reply.value.dump();
    return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
}

}  // namespace varduna::test

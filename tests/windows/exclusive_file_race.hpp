// What the racers of the exclusive-file race test (exclusive_file_racer.cpp) and the test itself
// (exclusive_file_race_test.cpp) agree on: the names every racer tries, in order, and the bytes
// each racer writes, different for every racer and file so that a mix-up or a cut shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exclusive_file.hpp"
#include "platform/paths.hpp"

namespace varduna::test {

inline constexpr std::size_t race_names = 99;

// tevo_20261218_1.xlsx, tevo_20261218_2.xlsx, ... in `folder`.
inline std::string race_name(std::size_t attempt) { return "tevo_20261218_" + std::to_string(attempt + 1) + ".xlsx"; }

inline platform::PathSequence race_paths(std::string folder) {
    return [folder = std::move(folder)](std::size_t attempt) -> std::optional<std::string> {
        if (attempt >= race_names) return std::nullopt;
        return platform::join(folder, race_name(attempt));
    };
}

// The content of a racer's file: a line naming both, then a pattern of a length of their own.
inline std::vector<std::uint8_t> racer_bytes(int racer, int file) {
    const std::string head = "racer " + std::to_string(racer) + " file " + std::to_string(file) + "\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    const std::size_t size = 96 * 1024 + 997 * static_cast<std::size_t>(racer) + static_cast<std::size_t>(file);
    for (std::size_t i = bytes.size(); i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 7 + racer * 31 + file));
    }
    return bytes;
}

}  // namespace varduna::test

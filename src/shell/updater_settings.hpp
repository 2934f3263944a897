// The updater plug-in's settings from the plug-in section of the configuration, checked when the
// plug-in is added: a rejected setting makes the set-up step fail.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace varduna::shell {

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // HTTPS URLs of the update manifest
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};  // Ed25519
    std::string install_mode;                   // "passive", "basicUi" or "quiet"
};

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

// `entry` is the plug-in section's "updater" object: "endpoints", "pubkey" (base64 of a two-line
// public-key file: a comment line, then the base64 key line) and "windows" {"installMode"}.
std::expected<UpdaterSettings, std::string> parse_updater_settings(const nlohmann::ordered_json& entry);

}  // namespace varduna::shell

/*
 * Checks the configuration's updater entry and turns it into typed settings. The parser reads the
 * endpoints, then the public key, then the Windows install mode, and returns at the first bad
 * value with a message, so a caller never gets half-filled settings. The key is decoded twice,
 * once for the whole key file and once for the key line inside it, and the signature check uses
 * the same decoder for its own two layers.
 */
#include "shell/updater_settings.hpp"

#include <algorithm>
#include <array>

namespace varduna::shell {
namespace {

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool is_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || !url.starts_with(scheme)) return false;
    const std::string_view host = url.substr(scheme.size(), url.find('/', scheme.size()) - scheme.size());
    return !host.empty() && std::ranges::none_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

}  // namespace

// Padding is optional, since trailing "=" signs are removed before the length check. One character
// left over after groups of four carries only 6 bits, less than a byte, so that length is refused.
// Line breaks inside the text count as invalid characters.
std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
    while (text.ends_with('=')) text.remove_suffix(1);
    if (text.size() % 4 == 1) return std::unexpected("invalid base64 length");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int value = base64_value(c);
        if (value < 0) return std::unexpected("invalid base64 character");
        // Old bits may shift out of the top, because fewer than 8 of them are still waiting at
        // this point. "TWE=" brings in 18 bits, gives the two bytes "Ma" and drops the last 2
        // bits.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xff));
        }
    }
    return out;
}

std::expected<UpdaterSettings, std::string> parse_updater_settings(const nlohmann::ordered_json& entry) {
    if (!entry.is_object()) return std::unexpected("updater: the settings are not an object");
    UpdaterSettings settings;

    const auto endpoints = entry.find("endpoints");
    if (endpoints == entry.end() || !endpoints->is_array() || endpoints->empty()) {
        return std::unexpected("updater: \"endpoints\" must be a non-empty list of HTTPS URLs");
    }
    for (const auto& endpoint : *endpoints) {
        if (!endpoint.is_string() || !is_https_url(endpoint.get_ref<const std::string&>())) {
            return std::unexpected("updater: endpoint " + endpoint.dump() + " is not an HTTPS URL");
        }
        settings.endpoints.push_back(endpoint.get<std::string>());
    }

    const auto pubkey = entry.find("pubkey");
    if (pubkey == entry.end() || !pubkey->is_string()) return std::unexpected("updater: \"pubkey\" is missing");
    const auto key_file = base64_decode(pubkey->get_ref<const std::string&>());
    if (!key_file) return std::unexpected("updater: invalid pubkey: " + key_file.error());
    const std::string file(key_file->begin(), key_file->end());
    const std::size_t newline = file.find('\n');
    if (newline == std::string::npos || !file.starts_with("untrusted comment:")) {
        return std::unexpected("updater: invalid pubkey: no comment line");
    }
    // Line endings must go before decoding, because base64_decode refuses them.
    std::string key_line = file.substr(newline + 1);
    while (!key_line.empty() && (key_line.back() == '\n' || key_line.back() == '\r')) key_line.pop_back();
    const auto key = base64_decode(key_line);
    // The size is 2 algorithm bytes, 8 key id bytes and 32 key bytes, 42 in all. The two copies
    // below rely on this check for their offsets.
    if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') {
        return std::unexpected("updater: invalid pubkey: the key line is not an Ed25519 public key");
    }
    std::copy_n(key->begin() + 2, 8, settings.key_id.begin());
    std::copy_n(key->begin() + 10, 32, settings.public_key.begin());

    const auto windows = entry.find("windows");
    // This stays in force when "windows" or its "installMode" is absent.
    settings.install_mode = "passive";
    if (windows != entry.end()) {
        // For a value that is not an object, mode is only a placeholder, and the next test rejects
        // the value before mode is read.
        const auto mode = windows->is_object() ? windows->find("installMode") : windows->end();
        if (!windows->is_object() || (mode != windows->end() && !mode->is_string())) {
            return std::unexpected("updater: \"windows\" must be an object with a text \"installMode\"");
        }
        if (mode != windows->end()) settings.install_mode = mode->get<std::string>();
    }
    constexpr std::array<std::string_view, 3> modes{"passive", "basicUi", "quiet"};
    if (std::ranges::find(modes, settings.install_mode) == modes.end()) {
        return std::unexpected("updater: unknown install mode " + settings.install_mode);
    }
    return settings;
}

}  // namespace varduna::shell

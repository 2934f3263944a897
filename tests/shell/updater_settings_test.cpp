/*
 * Checks how the updater's configuration entry is parsed, without any network. The program's
 * built-in entry must be accepted, and it then serves as the base from which the rejected entries
 * are derived by changing one key at a time. The error texts are compared in full, so rewording a
 * parser message means changing the table here. A last test covers the base64 decoder.
 */
#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "shell/updater_settings.hpp"

namespace varduna::shell {
namespace {

using Json = nlohmann::ordered_json;

TEST(UpdaterSettings, BuiltInSettingsAreAccepted) {
    const Json entry = config::plugin_section()["updater"];
    EXPECT_EQ(entry["pubkey"].get<std::string>().size(), 152u);
    const auto settings = parse_updater_settings(entry);
    ASSERT_TRUE(settings.has_value()) << settings.error();
    ASSERT_EQ(settings->endpoints.size(), 1u);
    // Only the scheme and the path are fixed here, so the host can change without touching this
    // test.
    EXPECT_TRUE(settings->endpoints[0].starts_with("https://"));
    EXPECT_TRUE(settings->endpoints[0].ends_with("/varduna-updates/latest.json"));
    EXPECT_EQ(settings->install_mode, "passive");
}

TEST(UpdaterSettings, RejectedSettings) {
    const Json good = config::plugin_section()["updater"];
    // Copies the accepted entry and replaces a single key, so the expected message can only be
    // caused by that key.
    auto with = [&](const std::string& key, Json value) {
        Json entry = good;
        entry[key] = std::move(value);
        return entry;
    };
    // A key file whose key line is too short for an Ed25519 key.
    const std::string short_key = "dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRZ0djNkpsQzdI";
    const std::vector<std::pair<Json, std::string>> cases{
        {Json(nullptr), "updater: the settings are not an object"},
        {with("endpoints", Json::array()), "updater: \"endpoints\" must be a non-empty list of HTTPS URLs"},
        {with("endpoints", "https://a/latest.json"), "updater: \"endpoints\" must be a non-empty list of HTTPS URLs"},
        {with("endpoints", {"http://a/latest.json"}), "updater: endpoint \"http://a/latest.json\" is not an HTTPS URL"},
        {with("endpoints", {"https://"}), "updater: endpoint \"https://\" is not an HTTPS URL"},
        {with("pubkey", 5), "updater: \"pubkey\" is missing"},
        {with("pubkey", "***"), "updater: invalid pubkey: invalid base64 character"},
        {with("pubkey", "a2V5"), "updater: invalid pubkey: no comment line"},
        {with("pubkey", short_key), "updater: invalid pubkey: the key line is not an Ed25519 public key"},
        {with("windows", {{"installMode", "loud"}}), "updater: unknown install mode loud"},
        {with("windows", "passive"), "updater: \"windows\" must be an object with a text \"installMode\""},
    };
    for (const auto& [entry, message] : cases) {
        const auto settings = parse_updater_settings(entry);
        ASSERT_FALSE(settings.has_value()) << entry.dump();
        EXPECT_EQ(settings.error(), message) << entry.dump();
    }
}

// Three characters carry 18 bits, enough for the two bytes of "hi", so the padding adds nothing. A
// single character carries 6 bits, less than one byte, and must fail.
TEST(Base64, DecodesWithAndWithoutPadding) {
    EXPECT_EQ(base64_decode("aGk=").value(), (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_EQ(base64_decode("aGk").value(), (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_FALSE(base64_decode("a").has_value());
}

}  // namespace
}  // namespace varduna::shell

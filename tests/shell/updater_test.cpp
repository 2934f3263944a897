/*
 * Checks the three things an update depends on: ordering version numbers, picking one platform's
 * entry out of the manifest JSON, and matching a package against its signature text. Parsers and
 * verifier return either a result or an error, and the tests compare error texts whole, the
 * Turkish sentence and the English detail in parentheses alike, so rewording either breaks them.
 * The signature tests sign with keys they create themselves and hand the verifier that key's
 * settings, so no fixed key pair is needed.
 */
#include <gtest/gtest.h>

#include "shell/updater_manifest.hpp"
#include "shell/updater_signature.hpp"
#include "updater_keys.hpp"

namespace varduna::shell {
namespace {

using testing::bytes_of;
using testing::TestKey;

// Numeric parts compare as numbers, so beta.2 comes before beta.11 and 0.3.10 before 0.10.0.
// Within a pre-release a number ranks below a word (alpha.1 before alpha.beta), and a pre-release
// ranks below its release (rc.1 before 0.3.2).
TEST(UpdaterVersion, OrdersBySemanticVersionPrecedence) {
    // Each version is lower than the next.
    const std::vector<std::string> ascending = {
        "0.3.1",         "0.3.2-alpha",   "0.3.2-alpha.1", "0.3.2-alpha.beta", "0.3.2-beta",  "0.3.2-beta.2",
        "0.3.2-beta.11", "0.3.2-rc.1",    "0.3.2",         "0.3.10",           "0.10.0",      "1.0.0",
    };
    // Only neighbours are compared, 11 pairs from 12 versions, so a new version must be inserted
    // at its exact rank.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        const auto lower = parse_semantic_version(ascending[i]);
        const auto higher = parse_semantic_version(ascending[i + 1]);
        // Must stop the test here, since the lines below dereference both results.
        ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
        EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(*higher, *lower);
    }
    // Build metadata and a leading "v" do not count.
    EXPECT_EQ(*parse_semantic_version("v0.3.2+build.7"), *parse_semantic_version("0.3.2"));
    // The text is the normalised form: build metadata is dropped, the pre-release stays.
    EXPECT_EQ(parse_semantic_version("1.2.3-rc.1+x")->text(), "1.2.3-rc.1");
}

TEST(UpdaterVersion, RejectsMalformedVersions) {
    // Numeric parts may not have leading zeros (01.2.3, 1.2.3-01), identifiers may not be empty
    // (a..b), and spaces are not trimmed. The twenty-digit major number exceeds 64 bits and must
    // be refused, not wrapped round.
    for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "1.2.3-01",
                             "1.2.-3", "99999999999999999999.0.0", " 1.2.3"}) {
        EXPECT_FALSE(parse_semantic_version(text).has_value()) << '"' << text << '"';
    }
}

TEST(UpdaterManifest, ReadsTheEntryOfThisPlatform) {
    // The wanted platform stands second, so a parser that simply took the first entry would fail.
    const auto manifest = parse_update_manifest(R"({
        "version": "v0.4.0", "notes": "Yeni rapor", "pub_date": "2026-12-01T10:00:00Z",
        "platforms": {
            "linux-x86_64": {"url": "https://h/l.tar.gz", "signature": "c2ln"},
            "windows-x86_64": {"url": "https://h/setup.exe", "signature": "d2lu"}
        }})",
                                                "windows-x86_64");
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->version_text, "0.4.0");
    EXPECT_EQ(manifest->version, *parse_semantic_version("0.4.0"));
    EXPECT_EQ(manifest->notes, "Yeni rapor");
    EXPECT_EQ(manifest->pub_date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(manifest->url, "https://h/setup.exe");
    EXPECT_EQ(manifest->signature, "d2lu");

    // Notes and publication date are optional; their absence leaves them unset and is no error.
    const auto bare = parse_update_manifest(
        R"({"version":"1.0.0","platforms":{"p":{"url":"https://h/x","signature":"s"}}})", "p");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->notes || bare->pub_date);
}

// The order of the checks shows in the messages: a bad version is reported even when the platforms
// are empty too. A missing and an empty signature get the same message, while an empty url gets a
// different Turkish sentence with the same English detail.
TEST(UpdaterManifest, RefusesIncompleteManifests) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {"not json", "Sunucudaki güncelleme bilgisi bozuk (the update manifest is not a JSON object)"},
        {"[1]", "Sunucudaki güncelleme bilgisi bozuk (the update manifest is not a JSON object)"},
        {R"({"platforms":{}})", "Sunucudaki güncelleme bilgisi bozuk (the update manifest has no \"version\")"},
        {R"({"version":"next","platforms":{}})",
         "Sunucudaki güncelleme bilgisi bozuk (the update manifest has an invalid version \"next\")"},
        {R"({"version":"1.0.0"})", "Sunucudaki güncelleme bilgisi bozuk (the update manifest has no \"platforms\")"},
        {R"({"version":"1.0.0","platforms":{"other":{}}})",
         "Bu sistem için güncelleme yayımlanmamış (the update manifest offers nothing for the platform p)"},
        {R"({"version":"1.0.0","platforms":{"p":{"url":"https://h/x"}}})",
         "Güncellemenin imzası yok (the update manifest's entry for p needs \"url\" and \"signature\")"},
        {R"({"version":"1.0.0","platforms":{"p":{"url":"https://h/x","signature":""}}})",
         "Güncellemenin imzası yok (the update manifest's entry for p needs \"url\" and \"signature\")"},
        {R"({"version":"1.0.0","platforms":{"p":{"url":"","signature":"s"}}})",
         "Sunucudaki güncelleme bilgisi bozuk (the update manifest's entry for p needs \"url\" and \"signature\")"},
    };
    for (const auto& c : cases) {
        const auto manifest = parse_update_manifest(c.json, "p");
        ASSERT_FALSE(manifest) << c.json;
        EXPECT_EQ(manifest.error(), c.message) << c.json;
    }
}

TEST(UpdaterSignature, AcceptsOnlyTheConfiguredKeyOverTheExactBytes) {
    const TestKey key;
    const auto package = bytes_of("MZ setup program bytes");
    EXPECT_TRUE(verify_package_signature(package, key.sign(package, true), key.settings()));
    EXPECT_TRUE(verify_package_signature(package, key.sign(package, false), key.settings()));

    // One flipped bit in the last byte, with the length unchanged, must be enough for refusal
    // under both signing forms.
    auto tampered = package;
    tampered.back() ^= 1;
    const std::string mismatch =
        "İndirilen güncelleme imzasıyla uyuşmuyor (the update package does not match its signature)";
    EXPECT_EQ(verify_package_signature(tampered, key.sign(package), key.settings()).error(), mismatch);
    EXPECT_EQ(verify_package_signature(tampered, key.sign(package, false), key.settings()).error(), mismatch);

    const TestKey other;
    EXPECT_EQ(verify_package_signature(package, other.sign(package), key.settings()).error(),
              "Güncelleme tanınmayan bir anahtarla imzalanmış (the update was signed with another key than the "
              "configured one)");
    // Another key that claims the configured key's id is still refused.
    TestKey impostor;
    // With the copied id the signature gets past the key lookup, so the refusal is now a mismatch
    // instead of an unknown key.
    impostor.id = key.id;
    EXPECT_EQ(verify_package_signature(package, impostor.sign(package), key.settings()).error(), mismatch);
}

TEST(UpdaterSignature, RefusesMalformedOrAlteredSignatureFiles) {
    const TestKey key;
    const auto package = bytes_of("package");
    // Undoes the outer base64 so that single lines of the signature file can be edited; the cases
    // encode it again before verifying.
    const auto file_of = [](const std::string& encoded) {
        const auto bytes = base64_decode(encoded);
        return std::string(bytes->begin(), bytes->end());
    };
    const std::string good = file_of(key.sign(package));

    // The trusted comment is covered by the global signature.
    std::string altered = good;
    // Old and new text are both 20 characters, so only the comment changes. The package and its
    // own signature still agree, which leaves the global signature as the check that must fail.
    altered.replace(altered.find("timestamp:1700000000"), 20, "timestamp:1800000000");
    EXPECT_EQ(verify_package_signature(package, testing::base64(altered), key.settings()).error(),
              "Güncellemenin imzası geçersiz (the update signature's trusted comment does not match)");

    std::string unknown_algorithm = good;
    const std::size_t line = unknown_algorithm.find('\n') + 1;
    // The replacement decodes to 74 bytes of X, so it is judged by its algorithm and not rejected
    // as malformed. The X bytes cover the key id as well, so the algorithm must be checked before
    // the key.
    const std::string other_line = testing::base64(std::string(74, 'X'));
    unknown_algorithm.replace(line, unknown_algorithm.find('\n', line) - line, other_line);
    EXPECT_EQ(verify_package_signature(package, testing::base64(unknown_algorithm), key.settings()).error(),
              "Güncellemenin imzası geçersiz (the update signature uses an unknown algorithm)");

    // The last case cuts the file off before its trusted comment. It searches from the end because
    // "untrusted comment:" contains the same words.
    for (const std::string& encoded : {std::string("not base64!"), std::string(""), testing::base64("only one line\n"),
                                       testing::base64(good.substr(0, good.rfind("trusted comment:")))}) {
        EXPECT_EQ(verify_package_signature(package, encoded, key.settings()).error(),
                  "Güncellemenin imzası bozuk (the update signature is malformed)");
    }
}

}  // namespace
}  // namespace varduna::shell

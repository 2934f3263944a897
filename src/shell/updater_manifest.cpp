/*
 * Reads the update manifest into an offer for one platform, and parses and orders the semantic
 * versions that decide whether an offer is newer. parse_update_manifest checks the version first,
 * then picks the platform's entry and requires its address and signature. The signature is only
 * carried along here, not verified. Ordering relies on parsing: parse_semantic_version refuses
 * numbers with leading zeros, which lets compare_identifier compare digits as text. Bad input
 * comes back as a failure text.
 */
#include "shell/updater_manifest.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

#include <nlohmann/json.hpp>

#include "shell/updater_failure.hpp"

namespace varduna::shell {
namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// "0" passes, "01" does not, and a number above 64 bits, such as 18446744073709551616, fails
// instead of wrapping.
std::optional<std::uint64_t> numeric_part(std::string_view text) {
    // No leading zeros, as semantic versions require.
    if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool valid_identifier(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Keeps empty parts, so "1..2" gives "1", "" and "2", and an empty text gives one empty part; the
// callers' checks then refuse them. The views point into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Numbers compare by value without conversion: "9" is below "10" because it is shorter, though
// plain text order says the opposite. Words compare by character, so "RC" comes before "rc".
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_number = all_digits(a), b_number = all_digits(b);
    if (a_number && b_number) {
        if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
        return a.compare(b) <=> 0;
    }
    // A number ranks below a word: 1.0.0-1 comes before 1.0.0-alpha.
    if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

// A value of another type counts as absent, so a numeric "notes" is dropped while a numeric
// "version" fails the manifest.
std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::string SemanticVersion::text() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < pre_release.size(); ++i) out += (i == 0 ? "-" : ".") + pre_release[i];
    return out;
}

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) return order;
    // With equal numbers, the version without a pre-release is the newer: 1.2.0 is above
    // 1.2.0-rc.1.
    if (a.pre_release.empty() != b.pre_release.empty()) {
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    for (std::size_t i = 0; i < std::min(a.pre_release.size(), b.pre_release.size()); ++i) {
        if (auto order = compare_identifier(a.pre_release[i], b.pre_release[i]); order != 0) return order;
    }
    // All shared identifiers are equal here, so the longer list wins: 1.0.0-beta is below
    // 1.0.0-beta.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

// "v1.4.0-rc.1+build7" loses the "v" and "+build7", then splits into 1, 4, 0 and the pre-release
// identifiers "rc" and "1".
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    // Built before the text is trimmed, so the failure quotes the version as it was given.
    const std::string invalid = "invalid version \"" + std::string(text) + "\"";
    if (text.starts_with('v')) text.remove_prefix(1);
    // Build metadata goes before the dash is looked for; otherwise the hyphen in "1.0.0+a-b" would
    // seem to start a pre-release.
    text = text.substr(0, text.find('+'));
    const std::size_t dash = text.find('-');
    const auto core = split(text.substr(0, dash), '.');
    if (core.size() != 3) return std::unexpected(invalid);
    SemanticVersion version;
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = numeric_part(core[i]);
        if (!value) return std::unexpected(invalid);
        *fields[i] = *value;
    }
    if (dash != std::string_view::npos) {
        for (std::string_view part : split(text.substr(dash + 1), '.')) {
            // Refuses "1.0.0-" and "1.0.0-a..b" for their empty identifiers, and "1.0.0-01"
            // because compare_identifier takes the longer number for the larger.
            if (!valid_identifier(part) || (all_digits(part) && !numeric_part(part))) return std::unexpected(invalid);
            version.pre_release.emplace_back(part);
        }
    }
    return version;
}

// Fixed when the program is built, so it names the build's target and not the machine it runs on.
// A 64-bit Intel build for Windows gives "windows-x86_64".
std::string platform_key() {
#if defined(_WIN32)
    std::string os = "windows";
#elif defined(__APPLE__)
    std::string os = "darwin";
#else
    std::string os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return os + "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return os + "-i686";
#else
    return os + "-unknown";
#endif
}

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view json, std::string_view platform) {
    const auto malformed = [](const std::string& detail) {
        return std::unexpected(updater_failure("Sunucudaki güncelleme bilgisi bozuk", detail));
    };
    // The false turns parse exceptions off; broken JSON yields a discarded value, tested next.
    const auto root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return malformed("the update manifest is not a JSON object");
    const auto version_text = optional_text(root, "version");
    if (!version_text) return malformed("the update manifest has no \"version\"");
    auto version = parse_semantic_version(*version_text);
    if (!version) return malformed("the update manifest has an " + version.error());

    const auto platforms = root.find("platforms");
    if (platforms == root.end() || !platforms->is_object()) return malformed("the update manifest has no \"platforms\"");
    const auto entry = platforms->find(std::string(platform));
    // Not reported as malformed: a manifest may be sound and still offer nothing for this
    // platform.
    if (entry == platforms->end() || !entry->is_object()) {
        return std::unexpected(updater_failure("Bu sistem için güncelleme yayımlanmamış",
                                               "the update manifest offers nothing for the platform " +
                                                   std::string(platform)));
    }
    auto url = optional_text(*entry, "url");
    auto signature = optional_text(*entry, "signature");
    const std::string incomplete =
        "the update manifest's entry for " + std::string(platform) + " needs \"url\" and \"signature\"";
    // Tested before the address, so an entry lacking both is reported as unsigned.
    if (!signature || signature->empty()) return std::unexpected(updater_failure("Güncellemenin imzası yok", incomplete));
    if (!url || url->empty()) return malformed(incomplete);
    // The shown text keeps build metadata that the parsed version drops: "v1.4.0+7" is shown as
    // "1.4.0+7" but compares as 1.4.0.
    std::string shown = *version_text;
    if (shown.starts_with('v')) shown.erase(0, 1);
    return UpdateManifest{std::move(*version), std::move(shown), optional_text(root, "notes"),
                          optional_text(root, "pub_date"), std::move(*url), std::move(*signature)};
}

}  // namespace varduna::shell

// The static update manifest ("latest.json") and semantic-version order.
//
// Manifest format (one JSON object):
//   {
//     "version": "0.3.3",                      // semantic version, an optional leading "v"
//     "notes": "...",                          // optional text
//     "pub_date": "2026-12-01T10:00:00Z",      // optional text
//     "platforms": {
//       "windows-x86_64": {"url": "https://.../Varduna-Zovev_0.3.3_x64-setup.exe",
//                          "signature": "<base64 of the minisign signature file>"},
//       "linux-x86_64": {...}
//     }
//   }
// The platform key is "<os>-<arch>" of the running build (platform_key()).
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::shell {

struct SemanticVersion {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers after "-"; build metadata is dropped

    std::string text() const;
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return (a <=> b) == 0; }
    // Precedence order: build metadata ignored, a pre-release below its release, identifiers
    // compared numerically when both are numbers, numbers below letters, a shorter list first.
    friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
};

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

struct UpdateManifest {
    SemanticVersion version;
    std::string version_text;  // as the manifest gave it, without a leading "v"
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;        // package of this platform
    std::string signature;  // base64 of the minisign signature file
};

// "windows-x86_64", "linux-x86_64", "darwin-aarch64", ...
std::string platform_key();

std::expected<UpdateManifest, std::string> parse_update_manifest(std::string_view json, std::string_view platform);

}  // namespace varduna::shell

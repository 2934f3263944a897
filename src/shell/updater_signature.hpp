// Signature check of update packages in the minisign layout.
//
// The signature file (the manifest carries it base64-encoded) has four lines:
//   untrusted comment: <text>
//   base64( algorithm "Ed" or "ED" | key id (8 bytes) | Ed25519 signature (64 bytes) )
//   trusted comment: <text>
//   base64( Ed25519 signature over the 64 signature bytes followed by the trusted comment text )
// "Ed" signs the package itself, "ED" its BLAKE2b-512 hash.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "shell/updater_settings.hpp"

namespace varduna::shell {

// Succeeds only when the signature was made by the configured key over exactly these bytes.
std::expected<void, std::string> verify_package_signature(std::span<const std::uint8_t> package,
                                                          std::string_view signature_base64,
                                                          const UpdaterSettings& key);

}  // namespace varduna::shell

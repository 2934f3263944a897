// A minisign key pair made for one test, and signature files in the minisign layout.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/updater_settings.hpp"

namespace varduna::shell::testing {

// The libsodium length macro counts the terminating zero, so the string is made one character too
// long and cut afterwards. Empty input gives length 1 and ends as an empty string.
inline std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

inline std::string base64(std::string_view text) {
    return base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Each object makes its own random pair and id, so a signature from one TestKey does not verify
// under another. The sizes are those of libsodium's Ed25519 keys.
struct TestKey {
    std::array<std::uint8_t, 32> public_key{};
    std::array<std::uint8_t, 64> secret_key{};
    std::array<std::uint8_t, 8> id{};

    TestKey() {
        // sodium_init returns 1 when the library is already initialised, so only a negative value
        // is a failure and several keys can be made in one process.
        if (sodium_init() < 0) throw std::runtime_error("sodium_init");
        crypto_sign_keypair(public_key.data(), secret_key.data());
        randombytes_buf(id.data(), id.size());
    }

    // The configuration's "pubkey": base64 of the two-line public-key file.
    std::string pubkey_setting() const {
        // Two algorithm letters, the 8-byte id and the 32-byte key make 42 bytes, which is 56
        // base64 characters.
        std::vector<std::uint8_t> line{'E', 'd'};
        line.insert(line.end(), id.begin(), id.end());
        line.insert(line.end(), public_key.begin(), public_key.end());
        return base64("untrusted comment: minisign public key\n" + base64(line) + "\n");
    }

    // Goes through the real parser, so the key text is checked as a configured one would be. The
    // endpoint only has to satisfy the HTTPS rule; tests that connect replace it.
    UpdaterSettings settings() const {
        const auto parsed = parse_updater_settings(
            {{"endpoints", {"https://updates.invalid/varduna-updates/latest.json"}},
             {"pubkey", pubkey_setting()},
             {"windows", {{"installMode", "passive"}}}});
        if (!parsed) throw std::runtime_error(parsed.error());
        return *parsed;
    }

    // The manifest's "signature": base64 of the signature file over `data`; "ED" signs the
    // BLAKE2b-512 hash, "Ed" the bytes themselves.
    std::string sign(std::span<const std::uint8_t> data, bool prehashed = true,
                     const std::string& trusted_comment = "timestamp:1700000000\tfile:setup.exe") const {
        std::array<std::uint8_t, 64> hash{};
        std::span<const std::uint8_t> message = data;
        if (prehashed) {
            crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
            // message is only a view of hash, so hash must stay in scope until the signature is
            // made.
            message = hash;
        }
        std::array<std::uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret_key.data());
        // The second letter tells the verifier which form was signed. The id must equal the one in
        // the public key line.
        std::vector<std::uint8_t> line{'E', prehashed ? std::uint8_t{'D'} : std::uint8_t{'d'}};
        line.insert(line.end(), id.begin(), id.end());
        line.insert(line.end(), signature.begin(), signature.end());

        // The second signature covers the 64 signature bytes followed by the comment text, without
        // its "trusted comment: " label. Changing the comment therefore breaks it even when the
        // package signature still fits.
        std::vector<std::uint8_t> global(signature.begin(), signature.end());
        global.insert(global.end(), trusted_comment.begin(), trusted_comment.end());
        std::array<std::uint8_t, 64> global_signature{};
        crypto_sign_detached(global_signature.data(), nullptr, global.data(), global.size(), secret_key.data());
        return base64("untrusted comment: signature from minisign secret key\n" + base64(line) +
                      "\ntrusted comment: " + trusted_comment + "\n" + base64(global_signature) + "\n");
    }
};

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace varduna::shell::testing

/*
 * Decides whether a downloaded package was signed by the configured key. The base64 text is
 * unpacked into the lines of a signature file, the layout and key id are checked, and then two
 * Ed25519 signatures are verified, first the one over the package and then the one over the
 * trusted comment. Each failure returns its own message built by updater_failure, and success
 * carries no value.
 */
#include "shell/updater_signature.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <sodium.h>

#include "shell/updater_failure.hpp"

namespace varduna::shell {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// The returned views point into the text, so the text must outlive them. A final line break adds
// no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::expected<void, std::string> verify_package_signature(std::span<const std::uint8_t> package,
                                                          std::string_view signature_base64,
                                                          const UpdaterSettings& key) {
    const std::string malformed = updater_failure("Güncellemenin imzası bozuk", "the update signature is malformed");
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0) {
        return std::unexpected(updater_failure("İmza denetimi başlatılamadı", "the signature library cannot start"));
    }

    const auto file = base64_decode(signature_base64);
    if (!file) return std::unexpected(malformed);
    const std::string text(file->begin(), file->end());
    const auto lines = lines_of(text);
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
        return std::unexpected(malformed);
    }
    const auto signature = base64_decode(lines[1]);
    const auto global_signature = base64_decode(lines[3]);
    // The first block must be 2 + 8 + 64 = 74 bytes and the second 64. The fixed offsets used
    // below depend on these sizes.
    if (!signature || signature->size() != 2 + 8 + crypto_sign_BYTES || !global_signature ||
        global_signature->size() != crypto_sign_BYTES) {
        return std::unexpected(malformed);
    }
    const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
    const bool plain = (*signature)[0] == 'E' && (*signature)[1] == 'd';
    if (!prehashed && !plain) {
        return std::unexpected(
            updater_failure("Güncellemenin imzası geçersiz", "the update signature uses an unknown algorithm"));
    }
    // Comparing key ids first lets a package signed with a different key get a clearer message
    // than a failed verification would give. The id alone proves nothing about the package.
    if (!std::equal(key.key_id.begin(), key.key_id.end(), signature->begin() + 2)) {
        return std::unexpected(updater_failure("Güncelleme tanınmayan bir anahtarla imzalanmış",
                                               "the update was signed with another key than the configured one"));
    }
    // Skips the 2 algorithm bytes and the 8 key id bytes.
    const unsigned char* signature_bytes = signature->data() + 10;

    int verified;
    if (prehashed) {
        // The largest generichash output is 64 bytes, which makes this BLAKE2b-512. The signer
        // must have used the same length, as another length gives a different hash.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), package.data(), package.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature_bytes, hash.data(), hash.size(), key.public_key.data());
    } else {
        verified = crypto_sign_verify_detached(signature_bytes, package.data(), package.size(), key.public_key.data());
    }
    if (verified != 0) {
        return std::unexpected(updater_failure("İndirilen güncelleme imzasıyla uyuşmuyor",
                                               "the update package does not match its signature"));
    }

    // The trusted comment is signed together with the signature, so neither can be swapped.
    const std::string_view comment = lines[2].substr(trusted_prefix.size());
    // Only the 64 raw signature bytes enter this message, without the algorithm and key id. The
    // comment follows without its prefix and line ending.
    std::vector<unsigned char> global(signature_bytes, signature_bytes + crypto_sign_BYTES);
    global.insert(global.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global_signature->data(), global.data(), global.size(), key.public_key.data()) != 0) {
        return std::unexpected(updater_failure("Güncellemenin imzası geçersiz",
                                               "the update signature's trusted comment does not match"));
    }
    return {};
}

}  // namespace varduna::shell

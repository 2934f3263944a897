// HTTPS downloads of the updater: TLS always verified, redirects limited to HTTPS, a size cap and
// timeouts, and a stop request that ends a running transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

namespace varduna::shell {

struct FetchOptions {
    std::size_t max_bytes = 0;       // a larger answer fails
    long total_timeout_seconds = 0;  // 0: none (a large package), the stall timeout still applies
    // Accepts plain http to 127.0.0.1 as well. Only tests set it: the settings parser accepts
    // nothing but HTTPS endpoints, and the plug-in built from the configuration leaves it off.
    bool allow_loopback_http = false;
};

// Called once with the announced size (none when the server sends none) before the first chunk,
// then with the size of every received chunk.
struct FetchProgress {
    std::function<void(std::optional<std::uint64_t> total)> on_start;
    std::function<void(std::size_t chunk)> on_chunk;
};

// What the user is told, in Turkish, for a transfer that ended with this result; the failure text
// adds curl's own description after it.
std::string_view transfer_failure_sentence(CURLcode result);

// The body of the answer, or a failure text (updater_failure.hpp).
std::expected<std::vector<std::uint8_t>, std::string> fetch_url(const std::string& url, const FetchOptions& options,
                                                                const FetchProgress& progress = {},
                                                                std::stop_token stop = {});

}  // namespace varduna::shell

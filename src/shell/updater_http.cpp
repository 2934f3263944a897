#include "shell/updater_http.hpp"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace varduna::shell {
namespace {

struct Transfer {
    CURL* curl = nullptr;
    const FetchOptions* options = nullptr;
    const FetchProgress* progress = nullptr;
    std::stop_token stop;
    std::vector<std::uint8_t> body;
    bool started = false;
    bool too_large = false;
};

std::size_t on_write(char* data, std::size_t, std::size_t size, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.started) {
        transfer.started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && static_cast<std::uint64_t>(length) > transfer.options->max_bytes) {
            transfer.too_large = true;
            return 0;
        }
        if (transfer.progress->on_start) {
            transfer.progress->on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                                    : std::nullopt);
        }
    }
    if (transfer.body.size() + size > transfer.options->max_bytes) {
        transfer.too_large = true;
        return 0;  // ends the transfer with a write error
    }
    transfer.body.insert(transfer.body.end(), data, data + size);
    if (transfer.progress->on_chunk) transfer.progress->on_chunk(size);
    return size;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

bool loopback_http(const std::string& url) {
    return url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/");
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> fetch_url(const std::string& url, const FetchOptions& options,
                                                                const FetchProgress& progress, std::stop_token stop) {
    const bool loopback = options.allow_loopback_http && loopback_http(url);
    if (!url.starts_with("https://") && !loopback) return std::unexpected("refusing a non-HTTPS address: " + url);

    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return std::unexpected("the download library cannot start");

    Transfer transfer{curl.get(), &options, &progress, std::move(stop), {}, false, false};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // A transfer that moves less than one byte a second for a minute has stalled.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_timeout_seconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Varduna-Zovev-updater");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(c);
    if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        return std::unexpected("the answer of " + url + " is larger than " + std::to_string(options.max_bytes) + " bytes");
    }
    if (result == CURLE_ABORTED_BY_CALLBACK) return std::unexpected("the download was stopped");
    if (result != CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (result == CURLE_HTTP_RETURNED_ERROR) return std::unexpected(url + " answered with status " + std::to_string(status));
        return std::unexpected("cannot download " + url + ": " + curl_easy_strerror(result));
    }
    if (transfer.progress->on_start && !transfer.started) transfer.progress->on_start(0);  // an empty answer
    return std::move(transfer.body);
}

}  // namespace varduna::shell

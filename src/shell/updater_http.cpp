/*
 * Downloads one address into memory with libcurl and turns curl's result codes into Turkish
 * sentences for the user. fetch_url refuses an unsuitable address before any network work, then
 * runs one blocking transfer whose callbacks share a Transfer on its stack: on_write gathers the
 * body and reports progress, on_progress watches the stop token. A callback can only make curl
 * give up, not say why, so on_write leaves a flag that fetch_url reads before it looks at curl's
 * own result. The caller's progress functions run inside fetch_url, on the thread that called it.
 */
#include "shell/updater_http.hpp"

#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "shell/updater_failure.hpp"

namespace varduna::shell {
namespace {

// State the curl callbacks reach through their user pointer. The pointers are borrowed from
// fetch_url's arguments and handle, so it must not outlive that call.
struct Transfer {
    CURL* curl = nullptr;
    const FetchOptions* options = nullptr;
    const FetchProgress* progress = nullptr;
    std::stop_token stop;
    std::vector<std::uint8_t> body;
    // Set by the first on_write; still false after a transfer without a body, which fetch_url then
    // announces itself.
    bool started = false;
    bool too_large = false;
};

// curl passes 1 as the second argument, so the third alone is the byte count. Returning any other
// count than `size` makes curl end the transfer.
std::size_t on_write(char* data, std::size_t, std::size_t size, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.started) {
        transfer.started = true;
        // Stays -1 when the server announced no length, and on_start then gets no total.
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
    // Counts what really arrives, since the announced length may be absent. Checked before
    // storing, so the body never grows past the cap: with a cap of 10 and 6 bytes held, a chunk of
    // 4 fits and one of 5 fails.
    if (transfer.body.size() + size > transfer.options->max_bytes) {
        transfer.too_large = true;
        return 0;  // ends the transfer with a write error
    }
    transfer.body.insert(transfer.body.end(), data, data + size);
    if (transfer.progress->on_chunk) transfer.progress->on_chunk(size);
    return size;
}

// curl calls this repeatedly during the transfer, even while no data moves; a nonzero answer ends
// it with CURLE_ABORTED_BY_CALLBACK. A stop therefore takes effect at the next call, not at once.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Empty when the address lacks the part. The text belongs to curl, so it is copied and then
// released with curl_free.
std::string url_part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

// Plain http to 127.0.0.1, judged by the scheme and host that curl itself reads from the address,
// so a user name in front of another host ("http://127.0.0.1:1@localhost/") does not pass.
bool loopback_http(const std::string& url) {
    // With flags 0 curl does not guess a scheme, so an address without one fails to parse and is
    // not loopback.
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    return url_part(parsed.get(), CURLUPART_SCHEME) == "http" && url_part(parsed.get(), CURLUPART_HOST) == "127.0.0.1";
}

}  // namespace

// Codes without a sentence of their own, such as a write error, get the general one at the end.
std::string_view transfer_failure_sentence(CURLcode result) {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Sunucu bulunamadı; internet bağlantısını denetleyin";
    case CURLE_COULDNT_CONNECT:
        return "Sunucuya bağlanılamadı; internet bağlantısını denetleyin";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return "Sunucuyla bağlantı yarıda kesildi";
    case CURLE_OPERATION_TIMEDOUT:
        return "Sunucu zamanında yanıt vermedi";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_USE_SSL_FAILED:
        return "Sunucuyla güvenli bağlantı kurulamadı";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "Sunucunun sertifikası doğrulanamadı";
    case CURLE_FILESIZE_EXCEEDED:
        return "Sunucunun yanıtı izin verilen boyuttan büyük";
    case CURLE_ABORTED_BY_CALLBACK:
        return "İndirme durduruldu";
    case CURLE_HTTP_RETURNED_ERROR:
        return "Sunucu isteği hatayla yanıtladı";
    case CURLE_URL_MALFORMAT:
        return "Güncelleme adresi geçersiz";
    default:
        return "İndirme başarısız oldu";
    }
}

std::expected<std::vector<std::uint8_t>, std::string> fetch_url(const std::string& url, const FetchOptions& options,
                                                                const FetchProgress& progress, std::stop_token stop) {
    // The address is parsed for loopback only when the options allow it; otherwise the prefix test
    // alone decides, and it is case-sensitive.
    const bool loopback = options.allow_loopback_http && loopback_http(url);
    if (!url.starts_with("https://") && !loopback) {
        return std::unexpected(updater_failure("Güncelleme adresi HTTPS değil", "refusing a non-HTTPS address: " + url));
    }

    // Updaters on several threads may arrive here together; call_once lets one initialise curl
    // while the others wait.
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return std::unexpected(updater_failure("İndirme başlatılamadı", "the download library cannot start"));

    Transfer transfer{curl.get(), &options, &progress, std::move(stop), {}, false, false};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
    // Narrower than the first request: even a loopback http address may redirect only to https.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Turns a status of 400 or above into a failure; without it the server's error page would be
    // returned as the body.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for its timeouts, which is needed when transfers run on worker
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // A transfer that moves less than one byte a second for a minute has stalled.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_timeout_seconds);
    // Lets curl refuse an announced size over the cap by itself; on_write covers answers that
    // announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Varduna-Zovev-updater");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // curl leaves the progress callback uncalled by default; without this line a stop request
    // would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(c);
    // Must come before the other result checks: when on_write returns 0 curl reports a write
    // error, which would otherwise get the general sentence instead of the one about size.
    if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        return std::unexpected(updater_failure(transfer_failure_sentence(CURLE_FILESIZE_EXCEEDED),
                                               "the answer of " + url + " is larger than " +
                                                   std::to_string(options.max_bytes) + " bytes"));
    }
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        return std::unexpected(updater_failure(transfer_failure_sentence(result), "the download was stopped"));
    }
    if (result != CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        const std::string detail = result == CURLE_HTTP_RETURNED_ERROR
                                       ? url + " answered with status " + std::to_string(status)
                                       : "cannot download " + url + ": " + curl_easy_strerror(result);
        return std::unexpected(updater_failure(transfer_failure_sentence(result), detail));
    }
    // If on_write never ran, the caller still gets its start event, with a total of 0 and no
    // chunks after it.
    if (transfer.progress->on_start && !transfer.started) transfer.progress->on_start(0);  // an empty answer
    // The body is a member, so without the move it would be copied, and it can be as large as the
    // cap.
    return std::move(transfer.body);
}

}  // namespace varduna::shell

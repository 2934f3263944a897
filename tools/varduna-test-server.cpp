// End-to-end harness: serves the embedded page at http://127.0.0.1:PORT/ with the same shell core
// as the window (every command, the permission check; the caller counts as window "main" with the
// page's own origin), over loopback HTTP, with a scripted desktop.
//
//   varduna-test-server --port N [--script FILE]
//
// index.html gets an init script that gives the page its usual `ipc` entry (POST /ipc, which answers
// with the reply's JSON text, as the window does), the local-file base "/file/" and the event
// stream (GET /events). FILE is JSON {"dialog": [answers in order]}, each null (cancelled), a path
// or a list of paths. GET /host-log lists the desktop calls
// (dialogs, opener, process, window); POST /emit {event, payload} emits an event as the shell would.
// With "updater": {"manifest": {...}} in FILE, the server also serves that manifest at
// /varduna-updates/latest.json and the updater asks it there (plain loopback HTTP, which only this
// harness allows) instead of the configured HTTPS endpoint; --port must then be given.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "config/app_config.hpp"
#include "lib/bridge.hpp"
#include "shell/app_setup.hpp"
#include "shell/asset_table.hpp"
#include "shell/local_file_scope.hpp"
#include "shell/page_assets.hpp"
#include "shell/shell_core.hpp"
#include "shell/standard_plugins.hpp"
#include "shell/updater.hpp"
#include "shell/updater_settings.hpp"

namespace {

using varduna::shell::Json;
namespace shell = varduna::shell;

// Tested before each recv, not after, so a head may overshoot by one 8192-byte buffer: 65536 bytes
// still pass the test and up to 73728 can be held.
constexpr std::size_t max_header_bytes = 64 * 1024;
constexpr std::size_t max_body_bytes = 16 * 1024 * 1024;
// Each connection has its own thread, and an open event stream keeps its place for as long as the
// page listens.
constexpr int max_connections = 64;
// A client that stops reading or writing for this long loses its connection, so idle clients
// cannot hold every connection slot.
constexpr int socket_timeout_seconds = 30;

// Events and the host log may carry texts that are not UTF-8 (file names): repaired, not refused.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// serve_asset's index page gets this right after its head tag, so the bridge entry exists before
// the page's later scripts run. Undefined args are sent as null because JSON.stringify would drop
// the key. The event handler is looked up anew for each message, so the page may define it late,
// but events that arrive before then are dropped.
constexpr std::string_view init_script = R"(<script>
(function () {
  window.__varduna_file_base = "/file/";
  function post(message) {
    var body = JSON.stringify({ cmd: message.cmd, args: message.args === undefined ? null : message.args });
    return fetch("/ipc", { method: "POST", headers: { "Content-Type": "application/json" }, body: body })
      .then(function (response) { return response.text(); });
  }
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  window.webkit.messageHandlers.ipc = { postMessage: post };
  var events = new EventSource("/events");
  events.onmessage = function (message) {
    var event = JSON.parse(message.data);
    if (typeof window.__varduna_event === "function") window.__varduna_event(event.event, event.payload);
  };
})();
</script>)";

// Open event streams of the page.
class EventHub {
public:
    // Each subscriber gets its own copy of the text; with no subscriber the message is lost, since
    // nothing is kept for later ones. The compact dump escapes line breaks inside strings, so a
    // message fits on the single data line that stream_events writes.
    void broadcast(const Json& message) {
        std::lock_guard lock(mutex_);
        for (auto& queue : queues_) queue.push_back(dump(message));
        // One condition variable serves all queues, so every waiter must wake and test its own
        // queue; notify_one could wake the wrong stream.
        changed_.notify_all();
    }
    // The iterator is the subscriber's handle. A std::list keeps it valid while other streams come
    // and go, which a vector would not. Each one must be given back once through unsubscribe, or
    // broadcast goes on filling a queue that nobody reads.
    std::list<std::deque<std::string>>::iterator subscribe() {
        std::lock_guard lock(mutex_);
        return queues_.emplace(queues_.end());
    }
    void unsubscribe(std::list<std::deque<std::string>>::iterator queue) {
        std::lock_guard lock(mutex_);
        queues_.erase(queue);
    }
    // The next message, or nullopt after `timeout` (the caller then sends a keep-alive).
    std::optional<std::string> next(std::list<std::deque<std::string>>::iterator queue, std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so a message queued between two calls is
        // returned at once. The lock is released during the wait, which lets broadcast run.
        if (!changed_.wait_for(lock, timeout, [&] { return !queue->empty(); })) return std::nullopt;
        std::string message = std::move(queue->front());
        queue->pop_front();
        return message;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<std::deque<std::string>> queues_;
};

// Desktop calls are written to a log instead of being carried out, and dialogs are answered from
// the script in order. Calls that can fail in a real desktop report success here.
class ScriptedHost : public shell::Host {
public:
    ScriptedHost(std::deque<Json> dialog_answers, EventHub& hub) : answers_(std::move(dialog_answers)), hub_(hub) {}

    // Each dialog uses up one scripted answer, whatever its options, and done is called before
    // this returns. With answers "/a" and null, the first dialog yields one path, and the second
    // and all later ones yield an empty list.
    void open_dialog(const shell::DialogOptions& options, std::function<void(shell::DialogChoice)> done) override {
        Json filters = Json::array();
        for (const auto& filter : options.filters) filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
        record({{"call", "dialog"},
                {"title", options.title ? Json(*options.title) : Json(nullptr)},
                {"directory", options.directory},
                {"multiple", options.multiple},
                {"defaultPath", options.default_path ? Json(*options.default_path) : Json(nullptr)},
                {"filters", filters}});
        Json answer = nullptr;
        if (!answers_.empty()) {
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
        std::vector<std::string> paths;
        if (answer.is_string()) paths.push_back(answer.get<std::string>());
        // Items of a list that are not strings are skipped, so ["/a", 1, "/b"] gives two paths.
        if (answer.is_array()) {
            for (const Json& path : answer) {
                if (path.is_string()) paths.push_back(path.get<std::string>());
            }
        }
        done(std::move(paths));
    }
    std::expected<void, std::string> open_path(const std::string& path) override {
        record({{"call", "open_path"}, {"path", path}});
        return {};
    }
    std::expected<void, std::string> open_url(const std::string& url) override {
        record({{"call", "open_url"}, {"url", url}});
        return {};
    }
    std::expected<void, std::string> reveal_items(const std::vector<std::string>& paths) override {
        record({{"call", "reveal_item_in_dir"}, {"paths", paths}});
        return {};
    }
    // The same label that handle_ipc gives its caller.
    bool has_window(std::string_view label) const override { return label == "main"; }
    std::expected<void, std::string> show_window(std::string_view label) override {
        record({{"call", "show_window"}, {"label", label}});
        return {};
    }
    // The process keeps running; a test sees the exit or restart request in the host log.
    void exit(int code) override { record({{"call", "exit"}, {"code", code}}); }
    void restart() override { record({{"call", "restart"}}); }
    void emit_to_page(std::string_view event, const Json& payload) override {
        hub_.broadcast({{"event", event}, {"payload", payload}});
    }
    // The core's lock stands in for the window's main thread.
    void run_on_main(std::function<void()> task) override {
        // std::mutex is not recursive, so this must not be called from a thread that already holds
        // core_mutex, such as directly inside handle_message. It is meant for plug-in workers, and
        // waits until the current call into the core has ended.
        std::lock_guard lock(*core_mutex);
        task();
    }

    // Not owned. main points it at the server's mutex before the core is built; run_on_main
    // dereferences it without a test.
    std::mutex* core_mutex = nullptr;

    // Returns a copy made under the log's own lock, so GET /host-log needs no core_mutex and can
    // be answered while the core is busy.
    Json log() const {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

private:
    void record(Json entry) {
        std::lock_guard lock(log_mutex_);
        log_.push_back(std::move(entry));
    }

    std::deque<Json> answers_;
    // Must outlive the host; main declares the hub first for this.
    EventHub& hub_;
    mutable std::mutex log_mutex_;
    Json log_ = Json::array();
};

// What the connection threads share. The pointers are not owned and are null until main sets them,
// which it does before the first accept, so the handlers use them untested.
struct Server {
    std::mutex core_mutex;  // the shell core answers one call at a time, as on the window's thread
    shell::ShellCore* core = nullptr;
    ScriptedHost* host = nullptr;
    EventHub* hub = nullptr;
    // Raised by the accept loop and lowered by the connection threads, hence atomic.
    std::atomic<int> connections{0};
    Json update_manifest;  // null: the updater asks its configured endpoint
};

struct HttpRequest {
    std::string method;
    std::string path;
    std::string body;
};

// send may take only part of the data: if it takes 8 of 20 bytes, the loop goes on with the other
// 12. False means the client is gone or the send timeout ran out, and some bytes may already have
// been sent.
bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Writes one whole response but leaves the socket open for the caller to close. A status outside
// the list gets the reason "Bad Request". The body is skipped if the head could not be sent.
void respond(int fd, int status, std::string_view content_type, std::string_view body) {
    const char* reason = status == 200 ? "OK" : status == 403 ? "Forbidden" : status == 404 ? "Not Found"
                       : status == 405 ? "Method Not Allowed" : status == 413 ? "Payload Too Large"
                       : status == 503 ? "Service Unavailable" : "Bad Request";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " +
                       std::string(content_type) + "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (send_all(fd, head)) send_all(fd, body);
}

// Reads exactly one request. On nullopt, error_status holds the status to answer with: 413 for a
// body over the limit, 400 for everything else, including a client that closes early or times out.
std::optional<HttpRequest> read_request(int fd, int& error_status) {
    std::string data;
    char buffer[8192];
    std::size_t header_end;
    error_status = 400;
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > max_header_bytes) return std::nullopt;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return std::nullopt;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    HttpRequest request;
    const std::string head = data.substr(0, header_end);
    const std::size_t line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
    // With no space at all, first is npos and first + 1 wraps to 0, so the second search is still
    // well defined and also finds nothing.
    if (first == std::string::npos || second == std::string::npos) return std::nullopt;
    request.method = line.substr(0, first);
    request.path = line.substr(first + 1, second - first - 1);
    // Routing ignores the query and fragment. For "GET /a?b HTTP/1.1" the spaces are at 3 and 8,
    // which gives "/a?b", and this cuts it to "/a".
    request.path = request.path.substr(0, request.path.find_first_of("?#"));

    std::size_t content_length = 0;
    // pos stands on the line break before a header, so the text starts at pos + 2. The head was
    // cut before its blank line, so the last header has no break after it: next is npos and ends
    // the loop. A request line without headers skips the loop altogether.
    for (std::size_t pos = line_end; pos != std::string::npos && pos < head.size();) {
        const std::size_t next = head.find("\r\n", pos + 2);
        std::string header = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        // Header names are case-insensitive, so only the part before the colon is lowered and the
        // value keeps its case.
        for (std::size_t i = 0; i < header.size() && header[i] != ':'; ++i) {
            header[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(header[i])));
        }
        if (header.starts_with("content-length:")) {
            try {
                // The prefix is 15 characters long and stoul skips leading blanks:
                // "Content-Length: 12" leaves " 12" and gives 12. Text without a number, or one
                // too large for the type, throws and ends as 400. A negative number wraps to a
                // huge value and meets the size limit below.
                content_length = std::stoul(header.substr(15));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        pos = next;
    }
    // Checked before the body is read, so an oversized upload is refused without being stored.
    if (content_length > max_body_bytes) {
        error_status = 413;
        return std::nullopt;
    }
    // The recv that completed the head may have brought part of the body along, so reading
    // continues from what is already there.
    request.body = data.substr(header_end + 4);
    while (request.body.size() < content_length) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return std::nullopt;
        request.body.append(buffer, static_cast<std::size_t>(got));
    }
    // Drops bytes beyond the declared length; the connection serves one request, so nothing needs
    // them. Without a Content-Length the body becomes empty.
    request.body.resize(content_length);
    return request;
}

// Holds its thread until a send fails. There is no Content-Length because the stream has no set
// end.
void stream_events(int fd, Server& server) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n";
    if (!send_all(fd, head)) return;
    auto queue = server.hub->subscribe();
    while (true) {
        // This loop never reads from the socket, so a departed client shows only when a send
        // fails. The keep-alive forces a send at least about every ten seconds, which frees the
        // connection slot even when no events occur.
        const auto message = server.hub->next(queue, std::chrono::seconds(10));
        if (!send_all(fd, message ? "data: " + *message + "\n\n" : std::string(": keep-alive\n\n"))) break;
    }
    server.hub->unsubscribe(queue);
}

// Passes one page message to the core and blocks this thread until the reply arrives. Rejections
// from the core also go out with status 200, the outcome being in the JSON; 400 is for a body that
// does not parse.
void handle_ipc(int fd, Server& server, const std::string& body) {
    const auto message = shell::parse_message(body);
    if (!message) return respond(fd, 400, "application/json", dump({{"ok", false}, {"error", message.error()}}));
    // A plug-in may answer later from its worker (the updater), so the reply is awaited.
    struct Pending {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<shell::Reply> reply;
    };
    // Shared with the callback, because a reply that comes after the wait has given up must still
    // find live memory to write to.
    const auto pending = std::make_shared<Pending>();
    {
        // Held only while the message is handed over, not during the wait: a worker that needs
        // run_on_main to finish its answer would otherwise block until the timeout.
        std::lock_guard lock(server.core_mutex);
        server.core->handle_message(*message, shell::Caller{"main", std::string(varduna::config::page_origin)},
                                    [pending](shell::Reply r) {
                                        {
                                            std::lock_guard lock(pending->mutex);
                                            pending->reply = std::move(r);
                                        }
                                        pending->ready.notify_all();
                                    });
    }
    std::optional<shell::Reply> reply;
    {
        std::unique_lock lock(pending->mutex);
        // A plug-in may reply inside handle_message, before this wait starts; the predicate then
        // holds at once and no wake-up is missed. After 120 seconds without a reply the page gets
        // a "no reply" rejection.
        pending->ready.wait_for(lock, std::chrono::seconds(120), [&] { return pending->reply.has_value(); });
        reply = pending->reply;
    }
    respond(fd, 200, "application/json", shell::write_reply(reply ? *reply : shell::reject("no reply")));
}

// Routes one request and answers it; closing the socket is left to the thread that calls this. The
// order matters: both POST routes come before the method check, and the fixed GET paths come
// before the asset lookup, which takes whatever is left.
void handle_connection(int fd, Server& server) {
    int error_status = 400;
    const auto request = read_request(fd, error_status);
    if (!request) return respond(fd, error_status, "text/plain", "bad request");

    if (request->method == "POST" && request->path == "/ipc") return handle_ipc(fd, server, request->body);
    if (request->method == "POST" && request->path == "/emit") {
        const auto parsed = shell::parse_message(request->body);
        if (!parsed || !parsed->is_object() || !parsed->contains("event") || !(*parsed)["event"].is_string()) {
            return respond(fd, 400, "text/plain", "expected {event, payload}");
        }
        const Json& message = *parsed;
        std::lock_guard lock(server.core_mutex);
        // Goes through the core's event registry rather than straight to the hub, under the same
        // lock as page calls. A missing payload is sent as null.
        server.core->events().emit(message["event"].get<std::string>(), message.value("payload", Json(nullptr)), *server.host);
        return respond(fd, 200, "application/json", R"({"ok":true})");
    }
    if (request->method != "GET") return respond(fd, 405, "text/plain", "method not allowed");
    if (request->path == "/events") return stream_events(fd, server);
    if (request->path == "/host-log") return respond(fd, 200, "application/json", dump(server.host->log()));
    // Without a scripted manifest this path falls through to the asset lookup like any other.
    if (request->path == "/varduna-updates/latest.json" && !server.update_manifest.is_null()) {
        return respond(fd, 200, "application/json", dump(server.update_manifest));
    }
    if (request->path.starts_with("/file/")) {
        // Cutting 5 characters, not 6, keeps the slash: "/file/tmp/a.png" becomes the absolute
        // path "/tmp/a.png". Any failure to read is answered with 403.
        const auto bytes = shell::read_local_file(request->path.substr(5));
        if (!bytes) return respond(fd, 403, "text/plain", "forbidden");
        return respond(fd, 200, "image/png", std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    auto asset = shell::serve_asset(server.core->context().assets, request->path);
    if (!asset) return respond(fd, 404, "text/plain", asset.error());
    std::string body(asset->bytes.begin(), asset->bytes.end());
    // Compares the key of the asset found, not the requested path, so the script is added however
    // the page was addressed.
    if (asset->key == "/index.html") {
        const std::size_t head = body.find("<head>");
        // The 6 is the length of the tag; without a plain head tag the script goes to the very
        // start. respond measures the body afterwards, so Content-Length includes the addition.
        body.insert(head == std::string::npos ? 0 : head + 6, init_script);
    }
    respond(fd, 200, asset->content_type, body);
}

struct Script {
    std::deque<Json> answers;
    Json update_manifest;
};

// Parsing is set not to throw. A file that cannot be opened reads as empty, which is not valid
// JSON, so it gives nullopt just like broken text. Keys that are absent or of the wrong type are
// ignored and leave the defaults.
std::optional<Script> read_script(const std::string& path) {
    std::ifstream in(path);
    const Json script = Json::parse(in, nullptr, false);
    if (script.is_discarded() || !script.is_object()) return std::nullopt;
    Script read;
    if (const auto dialog = script.find("dialog"); dialog != script.end() && dialog->is_array()) {
        for (const Json& answer : *dialog) read.answers.push_back(answer);
    }
    if (const auto updater = script.find("updater"); updater != script.end() && updater->is_object()) {
        read.update_manifest = updater->value("manifest", Json(nullptr));
    }
    return read;
}

// The updater of the configuration, asking this server's scripted manifest instead.
std::optional<shell::Plugin> scripted_updater(shell::ShellCore& core, int port) {
    auto settings = shell::parse_updater_settings(core.context().plugins["updater"]);
    if (!settings) return std::nullopt;
    // Must match the route in handle_connection. The other settings stay as configured.
    settings->endpoints = {"http://127.0.0.1:" + std::to_string(port) + "/varduna-updates/latest.json"};
    shell::UpdaterOptions options;
    options.manifest_fetch.allow_loopback_http = true;
    options.package_fetch.allow_loopback_http = true;
    const auto& v = core.context().package.version;
    const shell::SemanticVersion current{static_cast<std::uint64_t>(v.major), static_cast<std::uint64_t>(v.minor),
                                         static_cast<std::uint64_t>(v.patch), {}};
    return shell::updater_plugin(core, shell::Updater(std::move(*settings), current, std::move(options)));
}

}  // namespace

int main(int argc, char** argv) {
    int port = -1;
    Script script;
    // Options are taken in pairs. An unknown one is skipped with its value, and a last one without
    // a value is never looked at, so a bare --port leaves -1 and ends in the usage text.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (option == "--script") {
            auto read = read_script(argv[i + 1]);
            if (!read) {
                std::cerr << "varduna-test-server: cannot read the script " << argv[i + 1] << "\n";
                return 2;
            }
            script = std::move(*read);
        }
    }
    if (port < 0 || port > 65535) {
        std::cerr << "usage: varduna-test-server --port N [--script FILE]\n";
        return 2;
    }
    // send_all already suppresses the signal for its own writes; this covers other writes in the
    // process, which then fail with an error instead of ending it.
    std::signal(SIGPIPE, SIG_IGN);

    std::optional<varduna::config::AppContext> context;
    varduna::config::build_app_context(context, shell::embedded_page_assets());
    const varduna::lib::Bridge bridge = varduna::lib::Bridge::with_all_commands();
    EventHub hub;
    ScriptedHost host(std::move(script.answers), hub);
    Server server;
    host.core_mutex = &server.core_mutex;
    // The opener's path scope uses this machine's folders, as the window would.
    shell::BaseFolders folders;
    if (const char* home = std::getenv("HOME")) folders.home = home;
    const char* temp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    folders.temp = temp && *temp ? temp : "/tmp";
    shell::ShellCore core(*context, host, bridge, folders);
    for (auto factory : {shell::opener_plugin, shell::dialog_plugin, shell::fs_plugin, shell::shell_plugin,
                         shell::process_plugin}) {
        core.add_plugin(factory(core));
    }
    // The manifest address is fixed here, before the socket is bound. With port 0 the system picks
    // the number only at bind, so a scripted updater cannot be set up for it.
    if (!script.update_manifest.is_null()) {
        // Added ahead of the set-up's own updater, so this one answers the page.
        auto updater = port > 0 ? scripted_updater(core, port) : std::nullopt;
        if (!updater) {
            std::cerr << "varduna-test-server: a scripted updater needs --port N\n";
            return 2;
        }
        core.add_plugin(std::move(*updater));
        // A value other than null is what opens the manifest route in handle_connection.
        server.update_manifest = script.update_manifest;
    }
    if (auto setup = shell::setup_app(core); !setup) {
        std::cerr << "varduna-test-server: set-up failed: " << setup.error() << "\n";
        return 101;
    }
    server.core = &core;
    server.host = &host;
    server.hub = &hub;

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Lets a restarted server bind the same port while connections of the previous run are still
    // winding down.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0) {
        std::cerr << "varduna-test-server: cannot listen on 127.0.0.1:" << port << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // Reads the address back, since port 0 makes the system choose a free port and the printed
    // line must name the real one.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // endl flushes, so a test driver reading through a pipe sees the port before the loop blocks
    // in accept.
    std::cout << "listening on http://127.0.0.1:" << ntohs(address.sin_port) << "/" << std::endl;

    while (true) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        const timeval timeout{socket_timeout_seconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        // fetch_add returns the count before this connection: with 64 open it returns 64 and the
        // newcomer gets 503. Its own increment must be taken back, or slots would be lost for
        // good.
        if (server.connections.fetch_add(1) >= max_connections) {
            respond(fd, 503, "text/plain", "busy");
            ::close(fd);
            server.connections.fetch_sub(1);
            continue;
        }
        try {
            // fd is copied because the loop variable is gone by the next round. server can be
            // captured by reference, as main never leaves this loop. The socket is closed before
            // the count drops, so finished connections do not leave more sockets open than the
            // count shows.
            std::thread([fd, &server] {
                handle_connection(fd, server);
                ::close(fd);
                server.connections.fetch_sub(1);
            }).detach();
        } catch (const std::system_error&) {
            // Reached when no thread could be started. The lambda never ran, so its closing and
            // counting down are done here.
            respond(fd, 503, "text/plain", "busy");
            ::close(fd);
            server.connections.fetch_sub(1);
        }
    }
}

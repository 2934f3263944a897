// A plain-HTTP server on 127.0.0.1 for the updater tests: fixed answers by path, each sent with
// its length or, when asked, chunked without one.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace varduna::shell::testing {

struct Answer {
    int status = 200;
    std::string body;
    bool chunked = false;  // no Content-Length
};

// One background thread accepts and answers connections one after another. Tests change answers_
// while it runs, so the map is guarded by mutex_, and the flag and counter shared with it are
// atomic.
class LoopbackServer {
public:
    // The port is left at zero so the system picks a free one, which getsockname then reads back.
    // The thread starts last, when the listener and port are set.
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The flag is set before the shutdown that wakes the blocked accept, so the loop sees it and
    // ends; otherwise join would wait forever.
    ~LoopbackServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    // Replaces an earlier answer for the same path, starting with the next request looked up.
    void set(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    int requests() const { return requests_; }

private:
    void serve() {
        while (!stopping_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            handle(fd);
            ::close(fd);
        }
    }

    // Reads up to the blank line that ends the headers, which is enough for requests without a
    // body. A client that leaves earlier is not counted.
    void handle(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // Counted before the path is looked up, so requests answered with 404 count too.
        ++requests_;
        // For "GET /x HTTP/1.1" start is 4 and the next space is at 6, which gives "/x".
        const std::size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Answer answer{404, "not found"};
        {
            // Copies the answer out, so the lock is not held during a slow send.
            std::lock_guard lock(mutex_);
            if (const auto found = answers_.find(path); found != answers_.end()) answer = found->second;
        }
        std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nConnection: close\r\n";
        if (answer.chunked) {
            out += "Transfer-Encoding: chunked\r\n\r\n";
            // Each chunk is its size in hexadecimal, then the data: 1000 bytes are announced as
            // 3e8, and 300,000 bytes make 300 chunks. The zero-size chunk after the loop ends the
            // body.
            for (std::size_t at = 0; at < answer.body.size(); at += 1000) {
                const std::string piece = answer.body.substr(at, 1000);
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                out += size + piece + "\r\n";
            }
            out += "0\r\n\r\n";
        } else {
            out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body;
        }
        for (std::string_view rest = out; !rest.empty();) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up, as one does at its size limit, into an error return instead of a
            // signal that would end the test process.
            const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::thread thread_;
};

}  // namespace varduna::shell::testing

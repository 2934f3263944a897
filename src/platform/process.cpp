// The POSIX child-process runner (posix_spawnp, poll on both pipes). Windows: process_windows.cpp.
#include "platform/process.hpp"

#include <string>


namespace varduna::platform {

// An exit code of 3 reads "Some(3)".
std::string exit_code_text(std::optional<int> exit_code) {
    return exit_code ? "Some(" + std::to_string(*exit_code) + ")" : std::string("None");
}

}  // namespace varduna::platform

#if !defined(_WIN32)

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varduna::platform {
namespace {

// Owns one descriptor and closes it once: it can be moved but not copied, and -1 means it holds
// nothing.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    // A second call does nothing because fd_ is already -1, so run_process can close the write
    // ends early and leave the rest to the destructors.
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

std::string error_text(int error) { return std::generic_category().message(error); }

std::expected<Pipe, std::string> make_pipe() {
    int fds[2];
    // Close-on-exec so that children started by other threads do not hold our pipes open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(error_text(errno));
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string_view variable_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The caller's environment with the request's entries set or replaced.
std::vector<std::string> child_environment(const ProcessRequest& request) {
    std::vector<std::string> entries;
    // Inherited entries that the request names are left out before its own are appended, so an old
    // value does not stand beside the new one.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view name = variable_name(*entry);
        bool replaced = false;
        for (const auto& [key, value] : request.environment) replaced = replaced || key == name;
        if (!replaced) entries.emplace_back(*entry);
    }
    for (const auto& [key, value] : request.environment) entries.push_back(key + "=" + value);
    return entries;
}

// The result borrows the texts' buffers and ends in the null pointer that argv and envp need, so
// texts must outlive it and must not change meanwhile.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Pairs the init and destroy calls of both spawn objects so that each return path of run_process
// releases them; a copy would destroy the same objects twice.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Reads both pipes until both are closed; polling both keeps a child that fills one pipe while
// we would wait on the other from blocking forever.
void drain(int output_fd, int error_fd, std::string& output, std::string& error) {
    std::array<pollfd, 2> polled{{{output_fd, POLLIN, 0}, {error_fd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&output, &error};
    std::array<char, 65536> buffer;
    while (polled[0].fd >= 0 || polled[1].fd >= 0) {
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            // Any event leads to a read, not only POLLIN: a closed write end may report POLLHUP
            // alone, and the read then returns 0, which ends this pipe.
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            const ssize_t count = ::read(polled[i].fd, buffer.data(), buffer.size());
            if (count > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
            } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
                // poll skips negative descriptors, so the other pipe can go on alone; the loop
                // ends when both are -1.
                polled[i].fd = -1;  // end of output (the descriptor is closed by its owner)
            }
        }
    }
}

}  // namespace

// Runs the child to its end and collects both outputs. An error text means it could not be set up,
// started or waited for; a child that runs and fails still gives a result.
std::expected<ProcessResult, std::string> run_process(const ProcessRequest& request) {
    // The texts are passed on as C strings, which end at the first NUL, and an equals sign in a
    // key would move the boundary between name and value.
    bool nul = holds_nul(request.program);
    for (const auto& argument : request.arguments) nul = nul || holds_nul(argument);
    for (const auto& [key, value] : request.environment) {
        nul = nul || holds_nul(key) || holds_nul(value) || key.empty() || key.find('=') != std::string::npos;
    }
    if (nul) return std::unexpected(std::string("invalid argument: a NUL character or a malformed variable name"));

    auto output_pipe = make_pipe();
    if (!output_pipe) return std::unexpected(output_pipe.error());
    auto error_pipe = make_pipe();
    if (!error_pipe) return std::unexpected(error_pipe.error());

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // dup2 leaves the new descriptor without close-on-exec, so the child's standard streams
    // survive the exec while the original pipe ends are closed by it.
    posix_spawn_file_actions_adddup2(&setup.actions_, output_pipe->write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions_, error_pipe->write_end.get(), STDERR_FILENO);
    // The child starts with default signal handling and an empty mask, whatever ours are.
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so a caller that ignores SIGPIPE would
    // otherwise pass that on.
    sigaddset(&defaults, SIGPIPE);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    posix_spawnattr_setsigdefault(&setup.attributes_, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes_, &empty_mask);
    posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argument_texts;
    argument_texts.reserve(request.arguments.size() + 1);
    argument_texts.push_back(request.program);
    argument_texts.insert(argument_texts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> environment_texts = child_environment(request);
    std::vector<char*> argv = pointers(argument_texts);
    std::vector<char*> envp = pointers(environment_texts);

    pid_t pid = 0;
    const int spawned =
        ::posix_spawnp(&pid, request.program.c_str(), &setup.actions_, &setup.attributes_, argv.data(), envp.data());
    // The parent's copies must go before drain: while one is open, its pipe never reports end of
    // file and the loop would wait forever.
    output_pipe->write_end.reset();
    error_pipe->write_end.reset();
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (spawned != 0) return std::unexpected(error_text(spawned));

    ProcessResult result;
    drain(output_pipe->read_end.get(), error_pipe->read_end.get(), result.standard_output, result.standard_error);

    int status = 0;
    // Waiting comes after draining, because a child blocked on a full pipe would never exit.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(error_text(errno));
    }
    // A child ended by a signal has no exit code, so the field is left as ProcessResult sets it
    // up.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

}  // namespace varduna::platform

#endif

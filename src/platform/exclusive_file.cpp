// Publishing a finished file under the first free name of a sequence, and the POSIX primitives
// underneath it. Windows: exclusive_file_windows.cpp.
#include "platform/exclusive_file.hpp"

#include <atomic>
#include <charconv>
#include <random>
#include <system_error>
#include <utility>

#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace varduna::platform {
namespace {

std::string name_taken_text() { return std::make_error_code(std::errc::file_exists).message(); }

// A file written under a temporary name; removed when it goes out of scope, unless it was moved.
class TemporaryFile {
public:
    static std::expected<TemporaryFile, std::string> write(std::string_view folder,
                                                           std::span<const std::uint8_t> bytes) {
        static std::atomic<std::uint64_t> counter{0};
        std::random_device random;
        // A name of another program's save only makes us draw again.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::uint64_t salt = (std::uint64_t{random()} << 32) ^ random() ^ counter.fetch_add(1);
            char digits[16];
            char* end = std::to_chars(std::begin(digits), std::end(digits), salt, 16).ptr;
            std::string path = join(folder, ".varduna-" + std::string(digits, end) + ".tmp");
            auto written = write_new_file(path, bytes);
            if (!written) return std::unexpected(written.error());
            if (*written == Claim::ours) return TemporaryFile(std::move(path));
        }
        return std::unexpected(name_taken_text());
    }

    TemporaryFile(TemporaryFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) (void)remove_file(path_);
    }

    const std::string& path() const { return path_; }
    void moved_away() { path_.clear(); }

private:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace

PathSequence single_path(std::string path) {
    return [path = std::move(path)](std::size_t attempt) -> std::optional<std::string> {
        if (attempt == 0) return path;
        return std::nullopt;
    };
}

std::expected<std::string, PublishFailure> publish_new_file(std::span<const std::uint8_t> bytes,
                                                            const PathSequence& paths) {
    std::optional<std::string> candidate = paths(0);
    if (!candidate) return std::unexpected(PublishFailure{"", name_taken_text()});
    auto temporary = TemporaryFile::write(parent_folder(*candidate), bytes);
    if (!temporary) return std::unexpected(PublishFailure{*candidate, temporary.error()});
    for (std::size_t attempt = 1;; ++attempt) {
        const auto moved = move_without_replace(temporary->path(), *candidate);
        if (!moved) return std::unexpected(PublishFailure{*candidate, moved.error()});
        if (*moved == Claim::ours) {
            temporary->moved_away();
            return *candidate;
        }
        std::optional<std::string> next = paths(attempt);
        if (!next) return std::unexpected(PublishFailure{*candidate, name_taken_text()});
        candidate = std::move(next);
    }
}

}  // namespace varduna::platform

#if !defined(_WIN32)

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace varduna::platform {
namespace {

std::string error_text(int error) { return std::generic_category().message(error); }

}  // namespace

std::expected<Claim, std::string> write_new_file(std::string_view path, std::span<const std::uint8_t> bytes) {
    if (holds_nul(path)) return std::unexpected(error_text(EINVAL));
    const std::string name(path);
    // O_EXCL fails on any entry of that name and follows no link, not even one that leads nowhere.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return Claim::taken;
        return std::unexpected(error_text(errno));
    }
    int failure = 0;
    for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n == 0) failure = EIO;
        else if (errno != EINTR) failure = errno;
    }
    // A full disk or a network share may report the failure only when the file is closed.
    if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) {
        ::unlink(name.c_str());
        return std::unexpected(error_text(failure));
    }
    return Claim::ours;
}

std::expected<Claim, std::string> move_without_replace(std::string_view from, std::string_view to) {
    if (holds_nul(from) || holds_nul(to)) return std::unexpected(error_text(EINVAL));
    const std::string source(from), target(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Claim::ours;
    if (errno == EEXIST) return Claim::taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return std::unexpected(error_text(errno));
    // The file system cannot rename without replacing (some network shares): a second link claims
    // the name just as atomically, then the temporary name goes.
    if (::link(source.c_str(), target.c_str()) != 0) {
        if (errno == EEXIST) return Claim::taken;
        return std::unexpected(error_text(errno));
    }
    ::unlink(source.c_str());
    return Claim::ours;
}

}  // namespace varduna::platform

#endif

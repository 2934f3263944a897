// New files that claim their name atomically. Several instances of the program may save into one
// folder at the same moment (the history folder sits on a shared drive): each file is written
// whole under a temporary name and then moved to a name that nothing holds, never over one, so no
// save overwrites another and no reader sees a half-written file. Anything standing at a name
// holds it: a file, a folder, or a link even when it leads nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varduna::platform {

// The outcome of claiming a name: it is ours now, or something already stands there.
enum class Claim { ours, taken };

// Creates the file at `path` holding `bytes`, only when nothing stands at `path`; `taken` leaves
// everything as it was. A failed write removes the file it created. The system's error text on
// failure. (POSIX: open with O_CREAT | O_EXCL; Windows: CreateFileW with CREATE_NEW.)
std::expected<Claim, std::string> write_new_file(std::string_view path, std::span<const std::uint8_t> bytes);

// Renames the file `from` to `to`, only when nothing stands at `to`; `taken` leaves both as they
// were. Both paths lie on one volume. (POSIX: renameat2 with RENAME_NOREPLACE, or link and unlink
// where the file system cannot do that; Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING.)
std::expected<Claim, std::string> move_without_replace(std::string_view from, std::string_view to);

// The names a new file may take, in the order they are tried: the path for attempt 0, 1, ..., or
// none when there are no more. All of them lie in one folder.
using PathSequence = std::function<std::optional<std::string>(std::size_t attempt)>;

// A sequence of the one path.
PathSequence single_path(std::string path);

// Why a file could not be published: the name being claimed at the time, and the reason.
struct PublishFailure {
    std::string path;
    std::string detail;
};

// Writes `bytes` into a temporary file in the folder of the sequence's paths and moves it to the
// first of them that nothing holds; returns that path. When every name is taken the failure
// names the last one. The temporary file, ".varduna-" + random hex digits + ".tmp" (a name no
// scan of slips or shipment workbooks reads), is gone when this returns.
std::expected<std::string, PublishFailure> publish_new_file(std::span<const std::uint8_t> bytes,
                                                            const PathSequence& paths);

}  // namespace varduna::platform

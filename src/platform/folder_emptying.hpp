// Emptying a folder that a program fills anew on every run: everything in it goes, the folder itself
// stays. A folder named through a link (on Windows also a junction) is the folder the link leads to,
// and the link stays, so a set-up that points the folder elsewhere survives the run. Links inside
// are removed, never followed. Another file system mounted inside (on Windows a volume mounted on a
// folder) is left as it is, with the folders that lead to it: what lives there is not the folder's
// to delete. POSIX here; Windows: folder_emptying_windows.cpp.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace varduna::platform {

// Why emptying stopped: the entry it could not remove, or the folder it could not read (the folder
// itself when it cannot be opened), and the system's error text.
struct EmptyingFailure {
    std::string path;
    std::string detail;
};

// Removes every entry of the folder as above; the first failure ends the emptying where it stands.
std::expected<void, EmptyingFailure> empty_folder(std::string_view folder);

// What emptying the folder gives back to its disk: the allocated bytes of every regular file that
// goes (a sparse file frees only its written blocks), each file once, and only when every name it
// has goes with it (a file that keeps a name elsewhere frees nothing). A file that is open, in this
// process or another, frees nothing either: its blocks stay taken until the last user closes it (on
// Windows it cannot even be removed). A part that cannot be read adds nothing; a folder that cannot
// be opened frees 0.
std::uintmax_t bytes_freed_by_emptying(std::string_view folder);

// Whether emptying the folder would remove the file `file` names (links to it followed), by whatever
// name: the file's identity (POSIX: device and inode; Windows: volume serial number and file index) is
// sought among the files the emptying would remove, so a name of it inside the folder counts, reached
// however (a hard link, or through a second path to a folder inside, such as a bind mount, a share or
// a drive letter). A file or folder that cannot be read counts as not removed.
bool emptying_would_remove(std::string_view folder, std::string_view file);

}  // namespace varduna::platform

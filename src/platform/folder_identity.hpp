// Whether two folder texts name one folder. Texts differ where folders do not: a link, "x/.",
// "x/../x", doubled separators, a relative text beside an absolute one, and on Windows the letter
// case and "/" beside "\". The file system's identity of the folder decides (POSIX: device and
// inode; Windows: volume serial number and file index); where either folder gives none (it does
// not exist, or its drive keeps no file index), their full paths, normalised, are compared
// (case-blind on Windows). Windows: folder_identity_windows.cpp.
#pragma once

#include <string_view>

namespace varduna::platform {

// True when `a` and `b` name one folder, links followed; an empty text is the working folder.
bool same_folder(std::string_view a, std::string_view b);

}  // namespace varduna::platform

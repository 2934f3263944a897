// The one judgement of the Windows primitives of exclusive files that the system's own answers
// cannot always show under test: Windows reports a folder standing at the name as "access denied"
// (Wine as an existing name), so that answer is checked against the name. Included by
// exclusive_file_windows.cpp and the Windows tests only.
#pragma once

#include <string>

#include <windows.h>

namespace varduna::platform {

// Whether a claim the system refused with `error` means that something stands at `path`.
bool refused_as_taken(DWORD error, const std::wstring& path);

}  // namespace varduna::platform

#pragma once
// Texts quoted the way the desktop program's messages show them: "abc" with \" \\ \n \r \t \0 and
// \u{..} escapes for the other control characters (C0, DEL and C1, U+0080 to U+009F); other bytes
// stand as they are.
#include <string>
#include <string_view>

namespace varduna::platform {

std::string debug_quoted(std::string_view text);

}  // namespace varduna::platform

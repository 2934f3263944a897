// The opener's URL scope: entries such as "https://*", where "*" stands for any text. The scheme
// is compared without regard to letter case, as URL schemes are.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace varduna::shell {

bool glob_match(std::string_view pattern, std::string_view text);

// True when the URL matches one of the entries; a URL holding control characters or white space
// matches none.
bool url_in_scope(std::span<const std::string> entries, std::string_view url);

}  // namespace varduna::shell

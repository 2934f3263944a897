// The one writer of reply JSON: compact, doubles in their shortest round-trip digits with whole
// values as 12.0 and non-finite values as null, texts that are not UTF-8 repaired with U+FFFD.
#pragma once

#include <string>

#include "lib/bridge.hpp"

namespace varduna::lib {

std::string write_reply_json(const Json& value);

// One double as the reply writer puts it: 12.0, 0.001234, 1e16; null when not finite.
std::string format_json_double(double value);

}  // namespace varduna::lib

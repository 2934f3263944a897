// Whether one printer is reachable: "Bilinmiyor", "Çevrimdışı" or "Çevrimiçi".
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace varduna::sevk {

// The status script for one printer; the name enters it only as a single-quoted literal.
std::string printer_status_script(std::string_view printer_name);

// Runs the status script; its trimmed output, or the message of the failure.
std::expected<std::string, std::string> check_printer_status(std::string_view printer_name);

}  // namespace varduna::sevk

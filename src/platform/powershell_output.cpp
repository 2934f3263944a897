#include "platform/powershell_output.hpp"

#include "platform/text.hpp"

namespace varduna::platform {

std::string powershell_output_text(std::string_view bytes) {
    // Some hosts write the encoding's preamble before the first output line; it says the output is UTF-8.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (bytes.starts_with(byte_order_mark)) return utf8_lossy(bytes.substr(byte_order_mark.size()));
    if (is_valid_utf8(bytes)) return std::string(bytes);
    return oem_code_page_text(bytes);
}

#if !defined(_WIN32)
std::string oem_code_page_text(std::string_view bytes) { return utf8_lossy(bytes); }
#endif

}  // namespace varduna::platform

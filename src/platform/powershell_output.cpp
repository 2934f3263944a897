#include "platform/powershell_output.hpp"

#include "platform/text.hpp"

namespace varduna::platform {

std::string powershell_output_text(std::string_view bytes) {
    // Some hosts write the encoding's preamble before the first output line.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (bytes.starts_with(byte_order_mark)) bytes.remove_prefix(byte_order_mark.size());
    return utf8_lossy(bytes);
}

}  // namespace varduna::platform

# The built-in configuration (config/) is included as "config/...".
target_include_directories(varduna_core PUBLIC ${CMAKE_SOURCE_DIR})

# The window icon (icons/32x32.rgba, raw 32 x 32 RGBA made by icons/make-icons.sh) becomes a byte
# array in varduna_core.
set(VARDUNA_ICON_RGBA ${CMAKE_SOURCE_DIR}/icons/32x32.rgba)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARDUNA_ICON_RGBA})
file(READ ${VARDUNA_ICON_RGBA} VARDUNA_ICON_HEX HEX)
string(LENGTH "${VARDUNA_ICON_HEX}" VARDUNA_ICON_HEX_LENGTH)
if(NOT VARDUNA_ICON_HEX_LENGTH EQUAL 8192)
  message(FATAL_ERROR "icons/32x32.rgba must hold 4096 bytes (32 x 32 RGBA)")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," VARDUNA_ICON_BYTES "${VARDUNA_ICON_HEX}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/window_icon.cpp CONTENT
"// Generated from icons/32x32.rgba at configure time.
#include \"config/app_config.hpp\"

namespace varduna::config {
namespace {
constexpr std::uint8_t icon_bytes[4096] = {${VARDUNA_ICON_BYTES}};
}  // namespace

std::span<const std::uint8_t, 4096> window_icon_rgba() { return std::span<const std::uint8_t, 4096>(icon_bytes); }

}  // namespace varduna::config
")
target_sources(varduna_core PRIVATE ${CMAKE_BINARY_DIR}/generated/window_icon.cpp)

/*
 * Fills an empty slot with the built-in configuration, using an empty asset table, and compares
 * its fixed values: identity, window, plug-in settings and page origin. A second test samples two
 * pixels of the window icon.
 */
#include <gtest/gtest.h>

#include <optional>

#include "config/app_config.hpp"

namespace varduna::config {
namespace {

TEST(BuiltInConfiguration, IdentityWindowAndPackage) {
    std::optional<AppContext> slot;
    run_app_context(slot, shell::AssetTable{});
    // Everything below reads through the slot, so the test stops here if it was left empty.
    ASSERT_TRUE(slot.has_value());
    const AppContext& c = *slot;
    EXPECT_EQ(c.product_name, "Varduna Zovev");
    EXPECT_EQ(c.version, "0.3.2");
    EXPECT_EQ(c.identifier, "com.varduna.uretim");
    EXPECT_EQ(c.window.label, "main");
    EXPECT_EQ(c.window.title, "Varduna Zovev 0.3.2");
    EXPECT_EQ(std::pair(c.window.width, c.window.height), std::pair(1100, 720));
    EXPECT_EQ(std::pair(c.window.min_width, c.window.min_height), std::pair(900, 600));
    EXPECT_FALSE(c.window.visible);
    EXPECT_TRUE(c.window.center);
    EXPECT_FALSE(c.window.zoom_hotkeys_enabled);
    EXPECT_TRUE(c.window.drag_drop_enabled);
    EXPECT_FALSE(c.security.content_security_policy.has_value());
    EXPECT_EQ(c.bundle_icons.size(), 5u);
    EXPECT_EQ(c.plugins["dialog"], nullptr);
    EXPECT_EQ(c.plugins["updater"]["windows"]["installMode"], "passive");
    EXPECT_EQ(c.package.version.minor, 3);
    EXPECT_EQ(c.package.authors, "you");
    // The permission and dispatch tests use this same origin for the accepted caller, so a change
    // here has to be made there too.
    EXPECT_EQ(c.permissions.page_origin, "app://localhost");
}

TEST(BuiltInConfiguration, WindowIconIsAnOpaqueLogo) {
    const auto icon = window_icon_rgba();
    // 32 by 32 pixels at 4 bytes each make 4096. Alpha is the last byte of a pixel, so (16, 16) is
    // read at (16 * 32 + 16) * 4 + 3 = 2115.
    ASSERT_EQ(icon.size(), 4096u);
    // The centre pixel is drawn (not transparent) and the corner is the rounded tile's outside.
    const auto alpha = [&](int x, int y) { return icon[static_cast<std::size_t>((y * 32 + x) * 4 + 3)]; };
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(0, 0), 0);
}

}  // namespace
}  // namespace varduna::config

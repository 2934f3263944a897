/*
 * Checks the permission tables of the main window in two layers. First check_command decides from
 * the command identifier and the caller's window and origin; then the path and URL scopes decide
 * which arguments the opener may use. Path patterns are resolved against a set of base folders
 * before a path is matched, and the path rules are passed in, so Windows paths are tested on any
 * platform. The tests read one shared, unchanging set of tables.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "shell/path_scope.hpp"
#include "shell/permissions.hpp"
#include "shell/url_scope.hpp"

namespace varduna::shell {
namespace {

using platform::PathRules;

// Built once on first use; the tests only read it.
const PermissionTables& tables() {
    static const PermissionTables t = config::main_window_permissions();
    return t;
}

const Caller main_window{"main", "app://localhost"};

TEST(MainWindowPermissions, HoldsTheGrantOfEveryPlugin) {
    // The counts per plug-in below add up to this number, so a new grant has to be entered in both
    // places.
    EXPECT_EQ(tables().allowed.size(), 102u);
    std::map<std::string, int> per_plugin;
    for (const auto& command : tables().allowed) {
        // The cut below relies on this prefix, so the test stops if it is missing.
        ASSERT_TRUE(command.id.starts_with("plugin:")) << command.id;
        // Takes the name between the 7 characters of "plugin:" and the bar. In
        // "plugin:opener|open_path" the bar is at 13, so 6 characters are taken: "opener".
        ++per_plugin[command.id.substr(7, command.id.find('|') - 7)];
        // open_path is the one command marked as having its path checked against the scope.
        EXPECT_EQ(command.path_scoped, command.id == "plugin:opener|open_path") << command.id;
    }
    const std::map<std::string, int> expected{{"app", 8},     {"dialog", 1},   {"event", 4},     {"image", 5},
                                              {"menu", 22},   {"opener", 3},   {"path", 8},      {"process", 2},
                                              {"resources", 1}, {"tray", 12},  {"updater", 4},   {"webview", 4},
                                              {"window", 28}};
    EXPECT_EQ(per_plugin, expected);
    EXPECT_EQ(tables().windows, std::vector<std::string>{"main"});
}

TEST(MainWindowPermissions, AllowsAndRefusesByIdentifier) {
    struct Case {
        std::string id;
        bool allowed;
    };
    // Identifiers must match exactly: a capital letter or a trailing blank is enough for a
    // refusal. A grant covers one command and not its plug-in, as dialog open and dialog save
    // show. The last row is a name without the plug-in prefix; it is refused here, and ShellCore
    // sends such names to the bridge without asking this check.
    const std::vector<Case> cases{
        {"plugin:dialog|open", true},
        {"plugin:dialog|save", false},
        {"plugin:dialog|message", false},
        {"plugin:dialog|ask", false},
        {"plugin:dialog|confirm", false},
        {"plugin:opener|open_path", true},
        {"plugin:opener|open_url", true},
        {"plugin:opener|reveal_item_in_dir", true},
        {"plugin:event|emit", true},
        {"plugin:process|restart", true},
        {"plugin:updater|download_and_install", true},
        {"plugin:window|title", true},
        {"plugin:window|show", false},
        {"plugin:window|hide", false},
        {"plugin:window|set_size", false},
        {"plugin:window|close", false},
        {"plugin:fs|read_file", false},
        {"plugin:fs|write_file", false},
        {"plugin:shell|execute", false},
        {"plugin:shell|open", false},
        {"plugin:Dialog|open", false},
        {"plugin:dialog|open ", false},
        {"dosya_ac", false},
    };
    for (const auto& c : cases) {
        const auto result = check_command(tables(), c.id, main_window);
        EXPECT_EQ(result.has_value(), c.allowed) << c.id;
        if (!c.allowed) {
            // The text repeats the identifier as it was sent and gives no reason.
            EXPECT_EQ(result.error(), "Command " + c.id + " not allowed by ACL");
        }
    }
}

TEST(MainWindowPermissions, OnlyWindowMainWithTheOwnPageMayCall) {
    // Each caller has either the wrong window or the wrong origin, never both, so each half of the
    // check is tested alone. One row differs from the accepted origin just in its scheme.
    const std::vector<Caller> refused{
        {"settings", "app://localhost"},
        {"", "app://localhost"},
        {"main", "https://example.com"},
        {"main", "http://localhost"},
        {"main", ""},
    };
    for (const auto& caller : refused) {
        // This command is granted to the main window, so the refusal can come only from the
        // caller.
        const auto result = check_command(tables(), "plugin:dialog|open", caller);
        ASSERT_FALSE(result.has_value()) << caller.window << " " << caller.origin;
        EXPECT_EQ(result.error(), "Command plugin:dialog|open not allowed by ACL");
    }
}

TEST(OpenerPathScope, CoversTheBaseFoldersAndDriveG) {
    // One folder lies outside the home folder, which shows that the given folders are used and not
    // derived from the home path.
    const BaseFolders folders{"/home/ayse", "/home/ayse/Masaüstü", "/home/ayse/Belgeler", "/srv/indirilenler", "/tmp"};
    const auto posix = resolve_path_scope(tables().path_scope, folders);
    struct Case {
        std::string path;
        PathRules rules;
        bool covered;
    };
    // Dot segments are worked out before matching: "/home/ayse/./a/../../bob/x" becomes
    // "/home/bob/x" and falls outside, while "/home/ayse/a/../b.xlsx" becomes "/home/ayse/b.xlsx"
    // and stays inside. Posix rules tell upper from lower case, whereas "g:/" and "G:\" are the
    // same drive under Windows rules. "G:x.xlsx" has no separator after the drive, so it is
    // relative to that drive's current folder and is not covered.
    const std::vector<Case> cases{
        {"/srv/indirilenler/tevo_20250314.xlsx", PathRules::posix, true},
        {"/home/ayse/Belgeler/a/b/c.xlsx", PathRules::posix, true},
        {"/tmp/x.docx", PathRules::posix, true},
        {"/home/ayse", PathRules::posix, false},  // the folder itself is not below it
        {"/home/ayse/../etc/passwd", PathRules::posix, false},
        {"/home/ayse/./a/../../bob/x", PathRules::posix, false},
        {"/home/ayse/a/../b.xlsx", PathRules::posix, true},
        {"/home/ayseb/x", PathRules::posix, false},
        {"/HOME/ayse/x", PathRules::posix, false},
        {"/etc/passwd", PathRules::posix, false},
        {"home/ayse/x", PathRules::posix, false},
        {"", PathRules::posix, false},
        {"/..", PathRules::posix, false},
        {std::string("/home/ayse/\0/x.xlsx", 17), PathRules::posix, false},  // the desktop would stop at the NUL
        {"G:\\Drive'ım\\Varduna\\urun_bilgileri.xlsx", PathRules::windows, true},
        {"g:/uretim/uretim_20250314.xlsx", PathRules::windows, true},
        {"\\\\?\\G:\\uretim\\a.xlsx", PathRules::windows, true},
        {"G:\\", PathRules::windows, false},
        {"D:\\Siparisler\\uretim_20250314.xlsx", PathRules::windows, false},
        {"G:\\..\\D:\\x", PathRules::windows, false},
        {"G:x.xlsx", PathRules::windows, false},
    };
    for (const auto& c : cases) {
        // The same patterns serve both rule sets; only the reading of the path changes with
        // c.rules.
        EXPECT_EQ(path_in_scope(posix, c.path, c.rules), c.covered) << c.path;
    }
}

TEST(OpenerPathScope, UnknownBaseFoldersCoverNothing) {
    const auto resolved = resolve_path_scope(tables().path_scope, BaseFolders{"/home/ayse", "", "", "", ""});
    EXPECT_EQ(resolved, (std::vector<std::string>{"/home/ayse/**", "G:\\**"}));
    EXPECT_FALSE(path_in_scope(resolved, "/x", PathRules::posix));
}

TEST(OpenerUrlScope, AllowsMailTelAndWebAddressesOnly) {
    // The scheme may be in capitals, but a web address needs both slashes after the colon. A blank
    // or a line break anywhere causes a refusal, even when the beginning is fine.
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://www.varduna.com.tr/katalog", true},
        {"HTTPS://example.com", true},
        {"http://127.0.0.1:8080/", true},
        {"mailto:uretim@varduna.com.tr", true},
        {"tel:+902120000000", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"https:/example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(url_in_scope(tables().url_scope, url), allowed) << url;
    }
}

TEST(GlobMatch, StarsMatchAnyTextWithoutBlowingUp) {
    // The first star takes "xx" and the second "yy". In the next line the final "c" has nothing
    // left to match.
    EXPECT_TRUE(glob_match("a*b*c", "axxbyyc"));
    EXPECT_FALSE(glob_match("a*b*c", "axxbyy"));
    // A star also matches no text at all, while an empty pattern matches only empty text.
    EXPECT_TRUE(glob_match("*", ""));
    EXPECT_FALSE(glob_match("", "a"));
    // Many stars over a long non-matching text stay fast (one backtrack point).
    EXPECT_FALSE(glob_match("*a*a*a*a*a*a*a*a*b", std::string(5000, 'a')));
}

}  // namespace
}  // namespace varduna::shell

/*
 * Runs the whole path of a page call through ShellCore, with a FakeHost in place of the desktop. A
 * name without the plug-in prefix goes to the bridge; one with the prefix must first pass the
 * permission tables and then be offered by a plug-in, which may in turn ask the host to act. The
 * tests compare the reply with what the host recorded, so a refusal can be shown to have had no
 * effect. The last tests cover the text form of messages and replies on their own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "fake_host.hpp"
#include "shell/shell_core.hpp"
#include "shell/standard_plugins.hpp"

namespace varduna::shell {
namespace {

using testing::FakeHost;

// A new core, bridge and host are made for each test, so recorded calls and listeners do not carry
// over.
class ShellDispatch : public ::testing::Test {
protected:
    ShellDispatch() {
        // Must come first: the core is given *context_ below, which needs a filled slot.
        config::build_app_context(context_, AssetTable{});
        bridge_.register_body("dosya_var_mi", [](const lib::Args& args) -> std::expected<Json, std::string> {
            // One special argument makes the body throw, so that a test can watch how the shell
            // handles it.
            if (args.text(0) == "patla") throw std::runtime_error("beklenmedik");
            return args.text(0) == "/var";
        });
        // Only three of the five base folders are known. The core has to exist before the loop
        // below, because each factory receives a reference to it.
        core_.emplace(*context_, host_, bridge_, BaseFolders{"/home/ayse", "", "", "/home/ayse/İndirilenler", "/tmp"},
                      platform::PathRules::posix);
        // fs and shell are added although their commands are not granted, so the refusals tested
        // later come from the tables and not from a missing plug-in.
        for (auto factory : {opener_plugin, dialog_plugin, fs_plugin, shell_plugin, process_plugin}) {
            core_->add_plugin(factory(*core_));
        }
    }

    // Sends one call as window "main" with the page's origin; the reply, counting the answers.
    Reply call(const std::string& cmd, const Json& args = Json::object(), Caller caller = {"main", "app://localhost"}) {
        std::vector<Reply> replies;
        // The callback writes to a local vector, so the answer has to come before handle_call
        // returns; FakeHost makes this true for dialogs as well.
        core_->handle_call(cmd, args, caller, [&](Reply reply) { replies.push_back(std::move(reply)); });
        // Exactly one answer per call: none would leave the page waiting, and a second would
        // answer a call already settled.
        EXPECT_EQ(replies.size(), 1u) << cmd;
        // Without an answer a default reply is returned, since front() must not be called on an
        // empty vector; the count check has already failed the test.
        return replies.empty() ? Reply{} : replies.front();
    }
    static Reply ok(Json value) { return Reply{true, std::move(value)}; }
    static Reply refused(std::string text) { return Reply{false, Json(std::move(text))}; }

    // Members are destroyed in reverse order, so the core goes first, while the context, host and
    // bridge it was given still exist. Keep core_ last.
    std::optional<config::AppContext> context_;
    FakeHost host_;
    lib::Bridge bridge_;
    std::optional<ShellCore> core_;
};

void expect_reply(const Reply& actual, const Reply& expected, const std::string& what) {
    // The value is printed with the flag, so an unexpected rejection shows its reason.
    EXPECT_EQ(actual.resolved, expected.resolved) << what << ": " << actual.value.dump();
    EXPECT_EQ(actual.value, expected.value) << what;
}

TEST_F(ShellDispatch, ProgramCommandsGoToTheBridgeWithoutPermissionCheck) {
    expect_reply(call("dosya_var_mi", {{"dosya", "/var"}}), ok(true), "command");
    // The program's own commands are not in the tables: any window and origin may call them.
    expect_reply(call("dosya_var_mi", {{"dosya", "/x"}}, {"other", "https://example.com"}), ok(false), "other caller");
    // The blank is part of the name and is not trimmed, so the message has two spaces before "not
    // found".
    expect_reply(call("dosya_var_mi ", {{"dosya", "/var"}}), refused("Command dosya_var_mi  not found"), "blank");
    expect_reply(call("Dosya_var_mi"), refused("Command Dosya_var_mi not found"), "capital");
    // Without the colon this is not a plug-in call, so the bridge answers and not the permission
    // check.
    expect_reply(call("plugin"), refused("Command plugin not found"), "no plug-in prefix");
    // A body that throws is answered once with a rejection; the shell keeps running.
    const Reply thrown = call("dosya_var_mi", {{"dosya", "patla"}});
    // Looks only for the exception's own words, leaving the text around them free.
    EXPECT_FALSE(thrown.resolved);
    EXPECT_NE(thrown.value.get<std::string>().find("beklenmedik"), std::string::npos);
}

TEST_F(ShellDispatch, PluginCallsPassThePermissionCheckFirst) {
    struct Case {
        std::string cmd;
        Reply reply;
    };
    // The two refusals mark two stages. "not allowed by ACL" means the tables stopped the call,
    // and "not found" means the grant was there but no plug-in took the command. "plugin:nothing"
    // has no bar and already ends at the first stage. The app commands are answered without a
    // plug-in having been added for them in the fixture.
    const std::vector<Case> cases{
        {"plugin:fs|read_file", refused("Command plugin:fs|read_file not allowed by ACL")},
        {"plugin:shell|execute", refused("Command plugin:shell|execute not allowed by ACL")},
        {"plugin:window|show", refused("Command plugin:window|show not allowed by ACL")},
        {"plugin:dialog|save", refused("Command plugin:dialog|save not allowed by ACL")},
        {"plugin:nothing", refused("Command plugin:nothing not allowed by ACL")},
        // Allowed, but this shell offers no such command.
        {"plugin:menu|new", refused("Command plugin:menu|new not found")},
        {"plugin:window|title", refused("Command plugin:window|title not found")},
        {"plugin:updater|check", refused("Command plugin:updater|check not found")},
        {"plugin:app|name", ok("Varduna Zovev")},
        {"plugin:app|version", ok("0.3.2")},
        {"plugin:app|identifier", ok("com.varduna.uretim")},
    };
    for (const auto& c : cases) expect_reply(call(c.cmd), c.reply, c.cmd);
    // The same command succeeded above, so the foreign origin alone makes the difference.
    expect_reply(call("plugin:app|name", Json::object(), {"main", "https://evil.example"}),
                 refused("Command plugin:app|name not allowed by ACL"), "remote origin");
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(ShellDispatch, OpenerKeepsToItsScopes) {
    struct Case {
        std::string cmd;
        Json args;
        Reply reply;
        std::string host_call;  // empty: the desktop is not asked
    };
    // The host gets the cleaned path, while a refusal quotes the path as sent.
    // "/home/ayse//a/./b/../c.xlsx" loses the double slash and the dot, and "b/.." cancels out,
    // which gives "/home/ayse/a/c.xlsx". A null "with" counts as absent, but a named program is
    // refused even for a path inside the scope. reveal_item_in_dir accepts a path that open_path
    // refuses, as the path scope applies to opening only.
    const std::vector<Case> cases{
        {"plugin:opener|open_path", {{"path", "/home/ayse/İndirilenler/tevo.xlsx"}}, ok(nullptr),
         "open_path /home/ayse/İndirilenler/tevo.xlsx"},
        {"plugin:opener|open_path", {{"path", "/home/ayse//a/./b/../c.xlsx"}, {"with", nullptr}}, ok(nullptr),
         "open_path /home/ayse/a/c.xlsx"},
        {"plugin:opener|open_path", {{"path", "/mnt/d/uretim.xlsx"}}, refused("Not allowed to open path /mnt/d/uretim.xlsx"), ""},
        {"plugin:opener|open_path", {{"path", "/home/ayse/../../etc/shadow"}},
         refused("Not allowed to open path /home/ayse/../../etc/shadow"), ""},
        {"plugin:opener|open_path", {{"path", "/home/ayse/a.sh"}, {"with", "bash"}},
         refused("Not allowed to open path /home/ayse/a.sh with bash"), ""},
        {"plugin:opener|open_path", Json::object(),
         refused("invalid args `path` for command `open_path`: command open_path missing required key path"), ""},
        {"plugin:opener|open_url", {{"url", "https://www.varduna.com.tr"}}, ok(nullptr), "open_url https://www.varduna.com.tr"},
        {"plugin:opener|open_url", {{"url", "file:///etc/passwd"}}, refused("Not allowed to open url file:///etc/passwd"), ""},
        {"plugin:opener|reveal_item_in_dir", {{"paths", {"/mnt/d/a.xlsx"}}}, ok(nullptr), "reveal /mnt/d/a.xlsx"},
        {"plugin:opener|reveal_item_in_dir", {{"paths", "/a"}},
         refused("invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/a\", expected a sequence"), ""},
    };
    for (const auto& c : cases) {
        // The host is shared by all rows, so earlier records are cleared to leave just this row's
        // call.
        host_.calls.clear();
        expect_reply(call(c.cmd, c.args), c.reply, c.args.dump());
        // Comparing the whole list also catches a second or unwanted call.
        EXPECT_EQ(host_.calls, c.host_call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.host_call})
            << c.args.dump();
    }
}

TEST_F(ShellDispatch, DialogOpenDecodesOptionsAndShapesTheChoice) {
    const Json options = {{"options",
                           {{"title", "Kargo listesini seç"},
                            {"multiple", true},
                            {"defaultPath", "/home/ayse"},
                            {"filters", {{{"name", "Excel"}, {"extensions", {"xlsx", "xlsm"}}}}}}}};
    // With "multiple" set, the reply is an array of the chosen paths.
    host_.dialog_answers = {std::vector<std::string>{"/a.xlsx", "/b.xlsx"}};
    expect_reply(call("plugin:dialog|open", options), ok(Json::array({"/a.xlsx", "/b.xlsx"})), "multiple");
    ASSERT_EQ(host_.dialogs.size(), 1u);
    EXPECT_EQ(host_.dialogs[0].title, "Kargo listesini seç");
    EXPECT_TRUE(host_.dialogs[0].multiple);
    EXPECT_FALSE(host_.dialogs[0].directory);
    EXPECT_EQ(host_.dialogs[0].default_path, "/home/ayse");
    ASSERT_EQ(host_.dialogs[0].filters.size(), 1u);
    // The endings reach the host as the page sent them, without a dot or a star added.
    EXPECT_EQ(host_.dialogs[0].filters[0].extensions, (std::vector<std::string>{"xlsx", "xlsm"}));

    // One answer for each of the next three calls, in this order. Without "multiple", a single
    // path comes back as plain text and not as an array, an empty list becomes null, and a host
    // error becomes a rejection with the same text.
    host_.dialog_answers = {std::vector<std::string>{"/klasor"}, std::vector<std::string>{},
                            std::unexpected(std::string("no display"))};
    expect_reply(call("plugin:dialog|open", {{"options", {{"directory", true}}}}), ok("/klasor"), "one");
    EXPECT_TRUE(host_.dialogs.back().directory);
    expect_reply(call("plugin:dialog|open", {{"options", Json::object()}}), ok(nullptr), "cancelled");
    expect_reply(call("plugin:dialog|open", {{"options", Json::object()}}), refused("no display"), "failed");

    // The message names the innermost key that is wrong: a bad "multiple" is reported as
    // `multiple` and not as `options`, and the number in the list is reported under `extensions`.
    const std::vector<std::pair<Json, std::string>> bad{
        {Json::object(), "invalid args `options` for command `open`: command open missing required key options"},
        {{{"options", "x"}}, "invalid args `options` for command `open`: invalid type: string \"x\", expected a map"},
        {{{"options", {{"multiple", "yes"}}}},
         "invalid args `multiple` for command `open`: invalid type: string \"yes\", expected a boolean"},
        {{{"options", {{"filters", {{{"name", "E"}, {"extensions", {1}}}}}}}},
         "invalid args `extensions` for command `open`: invalid type: number `1`, expected a string"},
    };
    const std::size_t dialogs = host_.dialogs.size();
    for (const auto& [args, text] : bad) expect_reply(call("plugin:dialog|open", args), refused(text), args.dump());
    // An unchanged count shows that the options are fully checked before a dialog is opened.
    EXPECT_EQ(host_.dialogs.size(), dialogs);
}

TEST_F(ShellDispatch, ProcessExitAndRestartAnswerThenAct) {
    // The reply can be checked at all because FakeHost only records the exit.
    expect_reply(call("plugin:process|exit", {{"code", 3}}), ok(nullptr), "exit");
    expect_reply(call("plugin:process|restart"), ok(nullptr), "restart");
    expect_reply(call("plugin:process|exit", {{"code", "3"}}),
                 refused("invalid args `code` for command `exit`: invalid type: string \"3\", expected an integer"), "bad");
    // Both are valid JSON integers that do not fit the exit code: the first is the largest
    // unsigned 64-bit value, and the second is 2 to the power of 40, beyond a 32-bit int. They
    // must be refused and not cut down, since the low 32 bits of the second are 0 and would look
    // like a normal exit.
    for (const Json& code : {Json(std::uint64_t{18446744073709551615u}), Json(std::int64_t{1} << 40)}) {
        expect_reply(call("plugin:process|exit", {{"code", code}}),
                     refused("invalid args `code` for command `exit`: out of range"), code.dump());
    }
    // Only the two valid calls reached the host; the three refused ones left nothing.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"exit 3", "restart"}));
}

TEST_F(ShellDispatch, EventsReachThePageOnlyWhileItListens) {
    // Sending an event nobody listens to is no error: the call succeeds and the event is dropped.
    expect_reply(call("plugin:event|emit", {{"event", "varduna://drag-drop"}, {"payload", 1}}), ok(nullptr), "unheard");
    EXPECT_TRUE(host_.page_events.empty());

    // The handler number comes back as the listener's id, and the same 7 is passed as eventId to
    // stop listening.
    expect_reply(call("plugin:event|listen", {{"event", "varduna://drag-drop"}, {"handler", 7}}), ok(7), "listen");
    expect_reply(call("plugin:event|emit", {{"event", "varduna://drag-drop"}, {"payload", {{"paths", {"/a"}}}}}),
                 ok(nullptr), "heard");
    ASSERT_EQ(host_.page_events.size(), 1u);
    EXPECT_EQ(host_.page_events[0].first, "varduna://drag-drop");
    EXPECT_EQ(host_.page_events[0].second, (Json{{"paths", {"/a"}}}));

    expect_reply(call("plugin:event|unlisten", {{"event", "varduna://drag-drop"}, {"eventId", 7}}), ok(nullptr), "unlisten");
    // Accepted without a payload; the count below stays at 1 because the listener is gone.
    expect_reply(call("plugin:event|emit", {{"event", "varduna://drag-drop"}}), ok(nullptr), "after unlisten");
    EXPECT_EQ(host_.page_events.size(), 1u);

    // The rule on names keeps quotes, brackets and semicolons out, so a name cannot end a script
    // text it is placed in. A blank is refused by the same rule.
    const std::string bad_name =
        "invalid args `event` for command `emit`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
    expect_reply(call("plugin:event|emit", {{"event", "a b"}}), refused(bad_name), "bad name");
    expect_reply(call("plugin:event|emit", {{"event", "');alert(1);//"}}), refused(bad_name), "script in name");
    expect_reply(call("plugin:event|listen", {{"event", "x"}}),
                 refused("invalid args `handler` for command `listen`: command listen missing required key handler"),
                 "no handler");
}

TEST(IpcMessage, ParsedWithBoundedNesting) {
    // The brackets sit inside the message object, so depth n gives n + 1 levels in all. The limit
    // counts the inner ones: n equal to max_message_depth is accepted and one more is refused.
    const auto nested = [](int depth) {
        return R"({"cmd":"plugin:event|emit","args":)" + std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']') + "}";
    };
    const auto message = parse_message(R"({"cmd":"plugin:app|name","args":{"a":[1,{"b":null}]}})");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, (Json{{"cmd", "plugin:app|name"}, {"args", {{"a", {1, {{"b", nullptr}}}}}}}));
    EXPECT_TRUE(parse_message(nested(max_message_depth)).has_value());

    // The empty text, the unclosed object and the byte ff, which is never valid in UTF-8, share
    // one error; nesting has its own, so the two causes can be told apart.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"", "invalid IPC message: not JSON"},
        {R"({"cmd":"x")", "invalid IPC message: not JSON"},
        {"{\"cmd\":\"\xff\"}", "invalid IPC message: not JSON"},
        {nested(max_message_depth + 1), "invalid IPC message: nested too deeply"},
        // Deep enough to overflow the stack if it were built and copied.
        {nested(1'000'000), "invalid IPC message: nested too deeply"},
    };
    for (const auto& [text, error] : refused) {
        const auto result = parse_message(text);
        // Only the first 40 characters are printed, as the longest text has two million brackets.
        ASSERT_FALSE(result.has_value()) << text.substr(0, 40);
        EXPECT_EQ(result.error(), error);
    }
}

TEST(IpcReply, WrittenAsOneJsonTextThatKeepsEveryTextWhole) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the text; a plain literal would end at "a". Whole
    // floating-point numbers keep their ".0". An error is written as text in every row, so an
    // object such as {"kod":5} is put in as a quoted string, and a byte that is not UTF-8 becomes
    // the replacement character instead of making the write fail.
    const std::vector<std::pair<Reply, std::string>> cases{
        {Reply{true, Json{{"dosya", "a\0b"s}, {"adet", 2.0}}}, R"({"ok":true,"value":{"dosya":"a\u0000b","adet":2.0}})"},
        {Reply{true, Json(nullptr)}, R"({"ok":true,"value":null})"},
        {reject("Beklenen konum: /yok/a\0b\nson"s), R"({"ok":false,"error":"Beklenen konum: /yok/a\u0000b\nson"})"},
        {reject("bozuk \xff metin"), "{\"ok\":false,\"error\":\"bozuk \uFFFD metin\"}"},
        {Reply{false, Json{{"kod", 5}}}, R"({"ok":false,"error":"{\"kod\":5}"})"},
    };
    for (const auto& [reply, text] : cases) EXPECT_EQ(write_reply(reply), text);
}

TEST_F(ShellDispatch, MessageWithoutCommandNameIsRejected) {
    // Covers a message that is no object, a name that is not text and a missing name; each still
    // gets one answer, so the page is not left waiting.
    for (const Json& message : {Json(nullptr), Json::array(), Json{{"cmd", 1}}, Json{{"args", {}}}}) {
        std::vector<Reply> replies;
        core_->handle_message(message, {"main", "app://localhost"}, [&](Reply r) { replies.push_back(r); });
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_FALSE(replies[0].resolved);
    }
    std::vector<Reply> replies;
    // Leaving out "args" is allowed for a command that needs none.
    core_->handle_message({{"cmd", "plugin:app|version"}}, {"main", "app://localhost"},
                          [&](Reply r) { replies.push_back(r); });
    ASSERT_EQ(replies.size(), 1u);
    expect_reply(replies[0], ok("0.3.2"), "args missing");
}

}  // namespace
}  // namespace varduna::shell

/*
 * Checks how the bridge matches a command name, decodes its arguments and turns the outcome into a
 * reply. Most tests go through a bridge whose bodies return their decoded arguments as a JSON
 * array, so the reply value shows what a body was given. An unknown command yields no reply at
 * all, while a decoding failure, a body's error and a thrown exception each yield a reply with
 * resolved false and the reason as its value. The expected texts are compared character for
 * character, so a change of wording in the bridge fails here.
 */
#include "lib/bridge.hpp"

#include <gtest/gtest.h>

namespace varduna::lib {
namespace {

// A bridge whose bodies echo what they decoded, so each test sees exactly what a body receives.
Bridge echo_bridge() {
    Bridge bridge;
    for (const CommandSpec& spec : command_table()) {
        // The body holds a reference to its table entry and reads it on each call, so the table
        // has to outlive the bridge.
        bridge.register_body(spec.name, [&spec](const Args& args) -> std::expected<Json, std::string> {
            Json decoded = Json::array();
            for (std::size_t i = 0; i < spec.args.size(); ++i) {
                switch (spec.args[i].kind) {
                    case ArgKind::text: decoded.push_back(args.text(i)); break;
                    case ArgKind::optional_text: {
                        const auto& value = args.optional_text(i);
                        // The marker keeps an absent value apart from an empty string, which
                        // decodes to "".
                        decoded.push_back(value ? Json(*value) : Json("<absent>"));
                        break;
                    }
                    case ArgKind::text_list: decoded.push_back(args.text_list(i)); break;
                }
            }
            return decoded;
        });
    }
    return bridge;
}

// For commands that must be known: a missing reply fails the test but does not stop it, and a
// default Reply stands in. Tests that expect no reply call the bridge directly.
Reply call(const Bridge& bridge, std::string name, Json args) {
    auto reply = bridge.call(Request{std::move(name), std::move(args)});
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Reply{});
}

TEST(CommandTable, HasSeventeenCommandsWithTheirNameLengths) {
    const auto& table = command_table();
    ASSERT_EQ(table.size(), 17u);
    std::vector<std::size_t> lengths;
    for (const auto& spec : table) lengths.push_back(spec.name.size());
    // The comparison follows table order, so moving an entry can fail it as well as adding or
    // renaming one. For example, dosya_ac gives the leading 8 and dosya_var_mi the 12 after it.
    EXPECT_EQ(lengths, (std::vector<std::size_t>{8, 12, 17, 17, 17, 17, 18, 19, 20, 22, 23, 23, 24, 24, 26, 31, 38}));
}

TEST(Bridge, NamesMatchExactlyOrNotAtAll) {
    const Bridge bridge = echo_bridge();
    for (const char* name : {"dosya_var_mi ", "Dosya_var_mi", "dosya_var", "", "dosya_var_mi\n", "plugin:dialog|open"}) {
        bool answered = false;
        // For an unmatched name the handler must return false and also leave the callback
        // uncalled. Trailing blanks, case and prefixes all count as a mismatch.
        EXPECT_FALSE(bridge.invoke_handler(Request{name, Json::object()}, [&](Reply) { answered = true; })) << name;
        EXPECT_FALSE(answered);
    }
    EXPECT_EQ(command_not_found_text("Dosya_var_mi"), "Command Dosya_var_mi not found");
}

TEST(Bridge, CommandWithoutRegisteredBodyIsUnknown) {
    Bridge empty;
    // The name is in the command table, yet without a body the result is empty, not a rejection.
    EXPECT_FALSE(empty.call(Request{"dosya_var_mi", Json{{"dosya", "x"}}}).has_value());
}

TEST(Bridge, OptionalTextIsAbsentWhenMissingOrNullAndPresentWhenEmpty) {
    const Bridge bridge = echo_bridge();
    const Json base = {{"kargoDosya", "k.xlsx"}, {"urunDosya", "u.xlsx"}};
    Json with_null = base;
    with_null["gecmisDizin"] = nullptr;
    Json with_empty = base;
    with_empty["gecmisDizin"] = "";
    // A braced list of plain strings builds a JSON array, here one entry per argument in the order
    // the command declares them.
    EXPECT_EQ(call(bridge, "uretim_fisi_olustur", base).value, (Json{"k.xlsx", "u.xlsx", "<absent>"}));
    EXPECT_EQ(call(bridge, "uretim_fisi_olustur", with_null).value, (Json{"k.xlsx", "u.xlsx", "<absent>"}));
    EXPECT_EQ(call(bridge, "uretim_fisi_olustur", with_empty).value, (Json{"k.xlsx", "u.xlsx", ""}));
}

TEST(Bridge, ArgumentsAreTakenUnchangedAndExtraKeysIgnored) {
    const Bridge bridge = echo_bridge();
    const Reply reply = call(bridge, "dosya_var_mi", Json{{"dosya", "  C:\\a b\\ç.xlsx "}, {"other", 1}});
    EXPECT_TRUE(reply.resolved);
    EXPECT_EQ(reply.value, (Json{"  C:\\a b\\ç.xlsx "}));
    // An empty list is a valid value for a required list key; the second entry is the optional
    // argument that was not sent.
    EXPECT_EQ(call(bridge, "tevo_sevk_olustur", Json{{"dosyalar", Json::array()}}).value,
              (Json{Json::array(), "<absent>"}));
}

// One payload and the exact rejection it must give; a null expected text means the call must
// succeed.
struct DecodeFailure {
    const char* command;
    Json args;
    const char* expected;
};

TEST(Bridge, DecodingFailuresGiveTheShellTexts) {
    const Bridge bridge = echo_bridge();
    // Keys are checked in the command's own order, not the payload's: with dosya set to 3 and
    // yazici missing, the text names yazici. A payload that is a plain string counts as lacking
    // the key, and 2.0 is reported as floating point, not as an integer.
    const std::vector<DecodeFailure> cases = {
        {"tevo_sevk_olustur", Json{{"dosyalar", "a.xlsx"}},
         "invalid args `dosyalar` for command `tevo_sevk_olustur`: invalid type: string \"a.xlsx\", expected a sequence"},
        {"tevo_sevk_olustur", Json{{"dosyalar", Json{"a.xlsx", 5}}},
         "invalid args `dosyalar` for command `tevo_sevk_olustur`: invalid type: integer `5`, expected a string"},
        {"barkod_yazdir_cmd", Json{{"dosya", "d.docx"}},
         "invalid args `yazici` for command `barkod_yazdir_cmd`: command barkod_yazdir_cmd missing required key yazici"},
        // Only the first failing key is reported.
        {"barkod_yazdir_cmd", Json{{"dosya", 3}},
         "invalid args `yazici` for command `barkod_yazdir_cmd`: command barkod_yazdir_cmd missing required key yazici"},
        {"dosya_var_mi", Json{{"dosya", nullptr}},
         "invalid args `dosya` for command `dosya_var_mi`: invalid type: null, expected a string"},
        {"dosya_var_mi", Json{{"dosya", true}},
         "invalid args `dosya` for command `dosya_var_mi`: invalid type: boolean `true`, expected a string"},
        {"dosya_var_mi", Json{{"dosya", 1.5}},
         "invalid args `dosya` for command `dosya_var_mi`: invalid type: floating point `1.5`, expected a string"},
        {"dosya_var_mi", Json{{"dosya", 2.0}},
         "invalid args `dosya` for command `dosya_var_mi`: invalid type: floating point `2.0`, expected a string"},
        {"dosya_var_mi", Json{{"dosya", -4}},
         "invalid args `dosya` for command `dosya_var_mi`: invalid type: integer `-4`, expected a string"},
        {"dosya_var_mi", Json{{"dosya", Json::object()}},
         "invalid args `dosya` for command `dosya_var_mi`: invalid type: map, expected a string"},
        {"dosya_var_mi", Json{{"dosya", Json::array()}},
         "invalid args `dosya` for command `dosya_var_mi`: invalid type: sequence, expected a string"},
        {"uretim_raporu_oku", Json{{"urunBilgileri", 7}},
         "invalid args `urunBilgileri` for command `uretim_raporu_oku`: invalid type: integer `7`, expected a string"},
        {"dosya_var_mi", Json("not an object"),
         "invalid args `dosya` for command `dosya_var_mi`: command dosya_var_mi missing required key dosya"},
        {"dosya_var_mi", Json{{"dosya", "a\"b\\c\nd"}, {"x", 1}},
         nullptr},  // a string is accepted whatever it holds
    };
    for (const auto& c : cases) {
        const Reply reply = call(bridge, c.command, c.args);
        if (c.expected == nullptr) {
            EXPECT_TRUE(reply.resolved) << c.args.dump();
            continue;
        }
        EXPECT_FALSE(reply.resolved) << c.args.dump();
        EXPECT_EQ(reply.value, Json(c.expected)) << c.args.dump();
    }
}

TEST(Bridge, RawBytesPayloadIsRefusedForAnyKeyButAcceptedWithoutKeys) {
    const Bridge bridge = echo_bridge();
    // This key is optional, so leaving it out would be accepted; a bytes payload is still refused,
    // because the key lookup itself fails.
    const auto raw = bridge.call(Request{"uretim_raporu_oku", RawBody{1, 2, 3}});
    ASSERT_TRUE(raw);
    EXPECT_FALSE(raw->resolved);
    EXPECT_EQ(raw->value, Json("invalid args `urunBilgileri` for command `uretim_raporu_oku`: command uretim_raporu_oku "
                               "expected a value for key urunBilgileri but the IPC call used a bytes payload"));
    // A command without keys never looks into the payload, so bytes do no harm.
    const auto listing = bridge.call(Request{"yazici_listele_cmd", RawBody{1}});
    ASSERT_TRUE(listing);
    EXPECT_TRUE(listing->resolved);
}

TEST(Bridge, NoArgumentObjectLeavesOptionalsAbsent) {
    const Bridge bridge = echo_bridge();
    // Json() is null, not an empty object, and still counts as a payload without the key.
    EXPECT_EQ(call(bridge, "uretim_raporu_oku", Json()).value, (Json{"<absent>"}));
}

TEST(Bridge, BodyMessageIsTheRejectionUnchangedAndFaultsAreContained) {
    Bridge bridge;
    bridge.register_body("dosya_ac", [](const Args&) -> std::expected<Json, std::string> {
        return std::unexpected("Dosya acilamadi\nDetay: x");
    });
    // The exception must not leave call(); it comes back as an ordinary rejection.
    bridge.register_body("dosya_var_mi", [](const Args&) -> std::expected<Json, std::string> {
        throw std::runtime_error("boom");
    });
    const Reply message = call(bridge, "dosya_ac", Json{{"dosya", "a"}});
    EXPECT_FALSE(message.resolved);
    EXPECT_EQ(message.value, Json("Dosya acilamadi\nDetay: x"));
    const Reply fault = call(bridge, "dosya_var_mi", Json{{"dosya", "a"}});
    EXPECT_FALSE(fault.resolved);
    // Only the exception's own text is looked for, so the wording around it may change.
    EXPECT_NE(fault.value.get<std::string>().find("boom"), std::string::npos);
}

TEST(Bridge, RegisteringAnUnknownNameIsAProgrammingError) {
    Bridge bridge;
    // The name is checked at registration, before any call is made.
    EXPECT_THROW(bridge.register_body("no_such_cmd", [](const Args&) -> std::expected<Json, std::string> { return Json(); }),
                 std::logic_error);
}

}  // namespace
}  // namespace varduna::lib

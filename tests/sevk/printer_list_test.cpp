/*
 * Follows the printer list from the PowerShell query to the reply of yazici_listele_cmd. The
 * script's JSON output is split into objects, each object with a usable name becomes a record, and
 * its status fields are turned into one Turkish text. The first tests feed these steps directly;
 * the command tests put a fake PowerShell in place, set its answer and then invoke the command, in
 * process or through the command line tool. An empty output is a valid empty list, while a failed
 * start, a failing exit code and unreadable JSON each reject with their own message.
 */
#include "sevk/printer_list.hpp"

#include <gtest/gtest.h>

#include "fakes/bridge_call.hpp"
#include "fakes/fake_powershell.hpp"
#include "platform/powershell_output.hpp"

namespace varduna::sevk {
namespace {

using nlohmann::json;

// The start, the end and the total length are pinned together: text slipped into the middle of the
// query would pass the first two checks but change the length.
TEST(PrinterListScript, IsTheFixedQueryAfterTheUtf8OutputLine) {
    const std::string_view line = platform::powershell_utf8_output;
    EXPECT_TRUE(printer_list_script.starts_with(line));
    EXPECT_EQ(printer_list_script.size(), line.size() + 127);
    // Finding the query exactly at line.size() proves that nothing stands between the output line
    // and the query.
    EXPECT_EQ(printer_list_script.find("Get-CimInstance Win32_Printer | Select-Object Name, DriverName,"), line.size());
    EXPECT_TRUE(printer_list_script.ends_with("DetectedErrorState | ConvertTo-Json"));
}

// The offline signs are tested before the status, so status 3 with WorkOffline true reads
// "Çevrimdışı" and not "Geçici Duraklatma". Only a boolean true or the integer 10 counts as such a
// sign: the text "True" and the number 10.0 are passed over, and the status decides. A status
// beyond the named ones is shown with its number, as 17 becomes "Durum 17".
TEST(PrinterStatusText, FollowsOfflineFlagsThenTheStatusTable) {
    // 4294967296 is 2^32: cut to 32 bits it would become 0 and read "Normal", so the row proves
    // that the wider value is kept. A status that is missing, null, negative, text or written as
    // 3.0 or 3e0 reads like 0, because nlohmann::json parses the last two as floating-point
    // numbers, not integers. A value that is no object, such as [1, 2], also gives "Normal".
    const struct {
        const char* printer;
        const char* text;
    } cases[] = {
        {R"({"PrinterStatus": 0})", "Normal"},
        {R"({"PrinterStatus": 3, "WorkOffline": false})", "Geçici Duraklatma"},
        {R"({"PrinterStatus": 3, "WorkOffline": true})", "Çevrimdışı"},
        {R"({"PrinterStatus": 0, "DetectedErrorState": 10})", "Çevrimdışı"},
        {R"({"PrinterStatus": 0, "DetectedErrorState": 9})", "Normal"},
        {R"({"PrinterStatus": 3, "DetectedErrorState": 10.0})", "Geçici Duraklatma"},
        {R"({"PrinterStatus": 1})", "Duraklatıldı"},
        {R"({"PrinterStatus": 4})", "Kağıt Bitti"},
        {R"({"PrinterStatus": 7})", "Çevrimdışı"},
        {R"({"PrinterStatus": 9})", "G/Ç Aktif"},
        {R"({"PrinterStatus": 12})", "Çıktı Tepsisi Dolu"},
        {R"({"PrinterStatus": 15})", "İşleniyor"},
        {R"({"PrinterStatus": 16})", "Başlatılıyor"},
        {R"({"PrinterStatus": 17})", "Durum 17"},
        {R"({"PrinterStatus": 4294967296})", "Durum 4294967296"},
        {R"({})", "Normal"},
        {R"({"PrinterStatus": null})", "Normal"},
        {R"({"PrinterStatus": 3.0})", "Normal"},
        {R"({"PrinterStatus": -1})", "Normal"},
        {R"({"PrinterStatus": 3e0})", "Normal"},
        {R"({"PrinterStatus": "3"})", "Normal"},
        {R"({"PrinterStatus": 2, "WorkOffline": "True"})", "Hata"},
        {R"([1, 2])", "Normal"},
    };
    for (const auto& c : cases) EXPECT_EQ(printer_status_text(json::parse(c.printer)), c.text) << c.printer;
}

// The name must be a non-empty string under the exact key "Name". It is not trimmed, so two spaces
// are accepted and kept; a number, a lower-case key or a value that is no object gives no record.
TEST(PrinterInfoFromJson, NeedsANonEmptyName) {
    const auto full = printer_info_from_json(json::parse(R"({"Name": "HP", "DriverName": "HP PCL", "PrinterStatus": 4})"));
    ASSERT_TRUE(full.has_value());
    // Comparing the dumped text also fixes the key order ad, surucu, durum; a plain nlohmann::json
    // would sort the keys and put durum second.
    EXPECT_EQ(to_json(*full).dump(), R"({"ad":"HP","surucu":"HP PCL","durum":"Kağıt Bitti"})");
    const auto no_driver = printer_info_from_json(json::parse(R"({"Name": "  "})"));
    ASSERT_TRUE(no_driver.has_value());
    EXPECT_EQ(no_driver->ad, "  ");
    EXPECT_EQ(no_driver->surucu, "");
    for (const char* bad : {R"({"Name": ""})", R"({"DriverName": "x"})", R"({"Name": 5})", R"({"name": "lower"})",
                            R"("HP")", "null"}) {
        EXPECT_FALSE(printer_info_from_json(json::parse(bad)).has_value()) << bad;
    }
}

// ConvertTo-Json writes a bare object when a single printer is piped into it, so one object must
// be read as a list of one.
TEST(PrintersFromOutput, ReadsNothingOneObjectOrAList) {
    EXPECT_TRUE(printers_from_output("").value().empty());
    EXPECT_TRUE(printers_from_output(" \r\n").value().empty());
    EXPECT_TRUE(printers_from_output("[]\r\n").value().empty());
    EXPECT_EQ(printers_from_output(R"({"Name": "Tek"})").value().size(), 1u);
    // Unusable items are dropped one by one without failing the list: of these five, only A and B
    // have a name, and they keep their order.
    const auto list = printers_from_output(R"([{"Name": "A"}, {"Name": ""}, {"PrinterStatus": 1}, 7, {"Name": "B"}])");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].ad, "A");
    EXPECT_EQ((*list)[1].ad, "B");
    // Text that is no JSON, and JSON whose number the reader cannot hold, are both parse failures.
    for (const char* bad : {"{\"Name\": ", "1e500", R"([{"Name": "A", "PrinterStatus": 1e400}])"}) {
        const auto broken = printers_from_output(bad);
        ASSERT_FALSE(broken.has_value()) << bad;
        EXPECT_TRUE(broken.error().starts_with("JSON parse hatası: ")) << broken.error();
    }
}

TEST(YaziciListeleCmd, RunsTheListScriptAndRepliesWithTheRecords) {
    test::FakePowerShell fake;
    // The second printer covers two rules at once: a null driver becomes an empty text, and
    // WorkOffline overrides status 3.
    fake.answer({{"stdout",
                  "[\r\n {\"Name\": \"Zebra ZD220\", \"DriverName\": \"ZDesigner\", \"PrinterStatus\": 0,"
                  " \"WorkOffline\": false, \"DetectedErrorState\": 0},\r\n"
                  " {\"Name\": \"Fax\", \"DriverName\": null, \"PrinterStatus\": 3, \"WorkOffline\": true}\r\n]\r\n"}});
    const lib::Reply reply = test::invoke("yazici_listele_cmd", nullptr);
    ASSERT_TRUE(reply.resolved) << reply.value.dump();
    EXPECT_EQ(reply.value.dump(),
              R"([{"ad":"Zebra ZD220","surucu":"ZDesigner","durum":"Normal"},{"ad":"Fax","surucu":"","durum":"Çevrimdışı"}])");
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["program"], "powershell");
    // The braces build a JSON array of three strings, so the whole script must arrive as one
    // argument after -Command.
    EXPECT_EQ(calls[0]["args"], (json{"-NoProfile", "-Command", std::string(printer_list_script)}));
}

// With no answer set, the fake succeeds and prints nothing; the reply must then be an empty array,
// not null.
TEST(YaziciListeleCmd, EmptyOutputIsAnEmptyList) {
    test::FakePowerShell fake;
    const lib::Reply reply = test::invoke("yazici_listele_cmd");
    ASSERT_TRUE(reply.resolved);
    EXPECT_EQ(reply.value, json::array());
}

TEST(YaziciListeleCmd, Failures) {
    test::FakePowerShell fake;
    // A failing exit code decides before the output is read: standard output is left out, and the
    // error text is appended untrimmed, with its leading spaces and line end.
    fake.answer({{"stderr", "  Get-CimInstance : Erişim engellendi\r\n"}, {"stdout", "ignored"}, {"exit_code", 1}});
    EXPECT_EQ(test::rejection(test::invoke("yazici_listele_cmd")),
              "Yazıcı listesi alınamadı:   Get-CimInstance : Erişim engellendi\r\n");

    // The run itself succeeds here, so the failure comes from parsing the output.
    fake.answer({{"stdout", "WARNING: not json"}});
    EXPECT_TRUE(test::rejection(test::invoke("yazici_listele_cmd")).starts_with("JSON parse hatası: "));

    // PowerShell cannot be started at all, and the message ends with the system's own error text.
    fake.make_unavailable();
    EXPECT_EQ(test::rejection(test::invoke("yazici_listele_cmd")),
              "PowerShell çalıştırılamadı: No such file or directory");
}

// Repeats the main outcomes through the tool, which must give the same values and rejection texts
// as the direct call.
TEST(YaziciListeleCmd, ThroughTheCommandLineTool) {
    test::FakePowerShell fake;
    fake.answer({{"stdout", R"({"Name": "Tek", "PrinterStatus": 17})"}});
    const lib::Reply listed = test::invoke_tool("yazici_listele_cmd");
    EXPECT_TRUE(listed.resolved);
    EXPECT_EQ(listed.value.dump(), R"([{"ad":"Tek","surucu":"","durum":"Durum 17"}])");
    // An answer without fields means empty output and exit code 0, so the printer from the answer
    // before must not show up again.
    fake.answer(json::object());
    EXPECT_EQ(test::invoke_tool("yazici_listele_cmd").value, json::array());
    fake.answer({{"stderr", "erişim yok"}, {"exit_code", 1}});
    EXPECT_EQ(test::rejection(test::invoke_tool("yazici_listele_cmd")), "Yazıcı listesi alınamadı: erişim yok");
    fake.make_unavailable();
    EXPECT_EQ(test::rejection(test::invoke_tool("yazici_listele_cmd")),
              "PowerShell çalıştırılamadı: No such file or directory");
}

}  // namespace
}  // namespace varduna::sevk

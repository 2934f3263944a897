// The printer list and the printer status on Windows, end to end against the PowerShell stand-in.
#include <gtest/gtest.h>

#include "sevk/printer_list.hpp"
#include "sevk/printer_status.hpp"
#include "windows/stand_in_powershell.hpp"

namespace varduna::sevk {
namespace {

using nlohmann::json;

// ConvertTo-Json's layout: CR LF line ends, four-space indents.
constexpr std::string_view two_printers =
    "[\r\n    {\r\n        \"Name\":  \"Kat 2 \u2019Etiket\u2019 Yazıcısı\",\r\n"
    "        \"DriverName\":  \"ZDesigner GK420d\",\r\n        \"PrinterStatus\":  3,\r\n"
    "        \"WorkOffline\":  false,\r\n        \"DetectedErrorState\":  0\r\n    },\r\n"
    "    {\r\n        \"Name\":  \"\\\\\\\\sunucu\\\\Ofis\",\r\n        \"DriverName\":  null,\r\n"
    "        \"PrinterStatus\":  7,\r\n        \"WorkOffline\":  true,\r\n        \"DetectedErrorState\":  10\r\n"
    "    }\r\n]\r\n";

// The fixture's canned answers take the place of real PowerShell output, so the expected values
// show how list_printers treats a full list, a failing exit and a missing program.
TEST(WindowsPrinterList, ReadsWhatPowerShellLists) {
    test::StandInPowerShell stand_in;
    stand_in.answer({{"stdout", two_printers}});
    const auto printers = list_printers();
    ASSERT_TRUE(printers.has_value()) << printers.error();
    ASSERT_EQ(printers->size(), 2u);
    // Members of an ordered_json compare in sequence, so the order ad, surucu, durum counts as
    // well as the values.
    EXPECT_EQ(to_json((*printers)[0]),
              (nlohmann::ordered_json{{"ad", "Kat 2 \u2019Etiket\u2019 Yazıcısı"}, {"surucu", "ZDesigner GK420d"},
                                      {"durum", "Geçici Duraklatma"}}));
    // In the JSON text every backslash is doubled, so four and two of them decode to the two and
    // one of a share name. The null DriverName becomes an empty text.
    EXPECT_EQ(to_json((*printers)[1]),
              (nlohmann::ordered_json{{"ad", "\\\\sunucu\\Ofis"}, {"surucu", ""}, {"durum", "Çevrimdışı"}}));
    EXPECT_EQ(stand_in.calls().at(0)["argv"], json({"-NoProfile", "-Command", std::string(printer_list_script)}));

    // Exit code 1 makes the result an error: a fixed prefix, then the child's error output
    // unchanged, its CR LF included.
    stand_in.answer({{"exit_code", 1}, {"stderr", "Get-CimInstance : Erişim engellendi.\r\n"}});
    EXPECT_EQ(list_printers().error(), "Yazıcı listesi alınamadı: Get-CimInstance : Erişim engellendi.\r\n");
    // PATH names an empty folder from here until the fixture ends, so this case must follow those
    // that need PowerShell.
    stand_in.make_unavailable();
    const auto unavailable = list_printers();
    ASSERT_FALSE(unavailable.has_value());
    // Only the two ends are compared, because the wording between them is the system's own and can
    // differ with the Windows language.
    EXPECT_TRUE(unavailable.error().starts_with("PowerShell çalıştırılamadı: ")) << unavailable.error();
    EXPECT_TRUE(unavailable.error().ends_with(" (os error 2)")) << unavailable.error();
}

// The names hold what PowerShell or the command line would read as syntax: straight and
// typographic single quotes, double quotes, backslashes and $(...). Each must arrive inside one
// script argument.
TEST(WindowsPrinterStatus, TheNameReachesTheScriptIntact) {
    test::StandInPowerShell stand_in;
    const struct {
        std::string name;
        json answer;
        std::string status;
    } cases[] = {
        {"Kat 2 'Etiket' \u2019Yazıcısı\u2018", {{"stdout", "Çevrimiçi\r\n"}}, "Çevrimiçi"},
        {"\\\\sunucu\\HP \"LaserJet\" $(Stop-Computer)", {{"stdout", "  Çevrimdışı  \r\n"}}, "Çevrimdışı"},
        {"end'; Remove-Item C:\\ -Recurse; '", {{"stdout", "Bilinmiyor\r\n"}}, "Bilinmiyor"},
    };
    for (const auto& c : cases) {
        stand_in.answer(c.answer);
        const auto status = check_printer_status(c.name);
        ASSERT_TRUE(status.has_value()) << status.error();
        // The spaces and the line end around the answer are gone: "  Çevrimdışı  \r\n" gives
        // "Çevrimdışı".
        EXPECT_EQ(*status, c.status);
        // The log grows with each round, so the last entry is this round's call.
        const auto calls = stand_in.calls();
        ASSERT_FALSE(calls.empty()) << c.name;
        EXPECT_EQ(calls.back()["argv"], json({"-NoProfile", "-Command", printer_status_script(c.name)}));
    }
    stand_in.answer({{"exit_code", 0xC0000005u}, {"stderr", "çöktü"}});
    EXPECT_EQ(check_printer_status("HP").error(), "Durum kontrolü başarısız: çöktü");
}

}  // namespace
}  // namespace varduna::sevk

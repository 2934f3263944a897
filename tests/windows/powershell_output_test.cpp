// Turkish text coming back from PowerShell on Windows. Windows PowerShell writes redirected output in
// the console's code page (857 on a Turkish Windows), and the stand-in does the same unless the
// script switches it to UTF-8 first. The test step runs these tests under a Turkish locale too.
#include <gtest/gtest.h>

#include "platform/canonical_path.hpp"
#include "sevk/label_print.hpp"
#include "sevk/powershell.hpp"
#include "sevk/printer_list.hpp"
#include "sevk/printer_status.hpp"
#include "windows/stand_in_powershell.hpp"

namespace varduna::sevk {
namespace {

using nlohmann::json;

// Guards the other tests: without the UTF-8 line the stand-in really writes in the console's code
// page, and the code pages are the ones the test step names for its locale.
TEST(WindowsPowerShellOutput, WithoutTheUtf8LineTurkishLettersAreLost) {
    test::StandInPowerShell stand_in;
    stand_in.answer({{"stdout", "Çevrimdışı"}});
    const auto run = run_powershell("'Çevrimdışı'");
    ASSERT_TRUE(run.has_value()) << run.error();
    const auto calls = stand_in.calls();
    ASSERT_FALSE(calls.empty());
    const auto code_page = calls.back()["output_code_page"].get<unsigned>();
    EXPECT_EQ(code_page, ::GetOEMCP());
    if (const auto named = test::variable("VARDUNA_TEST_OEM_CODE_PAGE")) {
        EXPECT_EQ(std::to_string(code_page), *named);
    }
    if (const auto named = test::variable("VARDUNA_TEST_ANSI_CODE_PAGE")) {
        EXPECT_EQ(std::to_string(::GetACP()), *named);
    }
    EXPECT_EQ(calls.back()["utf8_output"], false);
    EXPECT_NE(output_text(run->standard_output), "Çevrimdışı") << "code page " << code_page;
    if (code_page == 857) {
        EXPECT_EQ(output_text(run->standard_output), "\uFFFDevrimd\uFFFD\uFFFD\uFFFD");
    }
}

TEST(WindowsPowerShellOutput, ATurkishPrinterIsListedPrintedToAndChecked) {
    test::StandInPowerShell stand_in;
    const std::string name = "Kat 2 Etiket Yazıcısı";
    stand_in.answers({
        // ConvertTo-Json of one printer: one object, the name unescaped.
        {{"stdout", "{\r\n    \"Name\":  \"Kat 2 Etiket Yazıcısı\",\r\n    \"DriverName\":  \"ZDesigner GK420d\",\r\n"
                    "    \"PrinterStatus\":  3,\r\n    \"WorkOffline\":  false,\r\n    \"DetectedErrorState\":  0\r\n}\r\n"}},
        {{"stdout", "2/2 etiket yazıcı kuyruğuna gönderildi\r\n"}},
        {{"stdout", "Çevrimdışı\r\n"}},
    });
    const auto printers = list_printers();
    ASSERT_TRUE(printers.has_value()) << printers.error();
    ASSERT_EQ(printers->size(), 1u);
    EXPECT_EQ(to_json(printers->front()),
              (nlohmann::ordered_json{{"ad", name}, {"surucu", "ZDesigner GK420d"}, {"durum", "Geçici Duraklatma"}}));

    const std::string listed = printers->front().ad;
    const std::string list = platform::to_text(stand_in.work() / "labels.json");
    test::write_text(platform::to_fs_path(list), "[]");
    const auto printed = print_labels(listed, list);
    ASSERT_TRUE(printed.has_value()) << printed.error();
    EXPECT_EQ(*printed, "2/2 etiket yazıcı kuyruğuna gönderildi");

    const auto status = check_printer_status(listed);
    ASSERT_TRUE(status.has_value()) << status.error();
    EXPECT_EQ(*status, "Çevrimdışı");

    const auto calls = stand_in.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1]["argv"].back(), direct_label_print_script(list, name));
    EXPECT_EQ(calls[2]["argv"].back(), printer_status_script(name));
    for (const json& call : calls) EXPECT_EQ(call["utf8_output"], true) << call["argv"].back();
}

}  // namespace
}  // namespace varduna::sevk

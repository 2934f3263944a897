// Turkish text coming back from PowerShell on Windows. Windows PowerShell writes redirected output in
// the console's code page (857 on a Turkish Windows) unless the script switches it to UTF-8 first; a
// host that cannot switch keeps that code page. The stand-in does the same. The test step runs these
// tests under a Turkish locale too.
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

// What the console's code page leaves of a text: the text itself where the page has all its letters
// (857 has the Turkish ones), the page's nearest letter for each one it lacks.
std::string through_console_code_page(const std::string& text) {
    const std::wstring wide = platform::widen(text);
    const UINT code_page = ::GetOEMCP();
    const int length = static_cast<int>(wide.size());
    const int size = ::WideCharToMultiByte(code_page, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(code_page, 0, wide.data(), length, bytes.data(), size, nullptr, nullptr);
    std::wstring back(bytes.size(), L'\0');
    back.resize(static_cast<std::size_t>(
        ::MultiByteToWideChar(code_page, 0, bytes.data(), size, back.data(), static_cast<int>(back.size()))));
    return platform::narrow(back);
}

// Guards the other tests: without the UTF-8 line the stand-in really writes in the console's code
// page, the code pages are the ones the test step names for its locale, and the text is read back
// in that page.
TEST(WindowsPowerShellOutput, WithoutTheUtf8LineTheOutputIsReadInTheConsoleCodePage) {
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
    EXPECT_NE(run->standard_output, "Çevrimdışı") << "code page " << code_page;
    EXPECT_EQ(output_text(run->standard_output), through_console_code_page("Çevrimdışı"))
        << "code page " << code_page;
    if (code_page == 857) {
        EXPECT_EQ(output_text(run->standard_output), "Çevrimdışı");
    }
}

// Listed, printed to and checked, whether the host honours the UTF-8 line or keeps the console's
// code page; under a Turkish locale the name comes back whole either way.
TEST(WindowsPowerShellOutput, ATurkishPrinterIsListedPrintedToAndChecked) {
    for (const bool utf8_line_ignored : {false, true}) {
        SCOPED_TRACE(utf8_line_ignored ? "the host keeps the console's code page" : "the host switches to UTF-8");
        test::StandInPowerShell stand_in;
        if (utf8_line_ignored) stand_in.ignore_utf8_line();
        const auto arrived = [&](const std::string& text) {
            return utf8_line_ignored ? through_console_code_page(text) : text;
        };
        const std::string name = arrived("Kat 2 Etiket Yazıcısı");
        if (const auto named = test::variable("VARDUNA_TEST_OEM_CODE_PAGE"); named == "857") {
            EXPECT_EQ(name, "Kat 2 Etiket Yazıcısı");
        }
        stand_in.answers({
            // ConvertTo-Json of one printer: one object, the name unescaped.
            {{"stdout",
              "{\r\n    \"Name\":  \"Kat 2 Etiket Yazıcısı\",\r\n    \"DriverName\":  \"ZDesigner GK420d\",\r\n"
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
        EXPECT_EQ(*printed, arrived("2/2 etiket yazıcı kuyruğuna gönderildi"));

        const auto status = check_printer_status(listed);
        ASSERT_TRUE(status.has_value()) << status.error();
        EXPECT_EQ(*status, arrived("Çevrimdışı"));

        const auto calls = stand_in.calls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[1]["argv"].back(), direct_label_print_script(list, name));
        EXPECT_EQ(calls[2]["argv"].back(), printer_status_script(name));
        for (const json& call : calls) EXPECT_EQ(call["utf8_output"], !utf8_line_ignored) << call["argv"].back();
    }
}

}  // namespace
}  // namespace varduna::sevk

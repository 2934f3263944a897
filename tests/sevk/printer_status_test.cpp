/*
 * Checks the PowerShell script built for a printer-status question and the command that runs it. A
 * FakePowerShell takes the place of the real program: a test gives it an answer, invokes the
 * command by name, then compares the reply or the recorded call. The same command is reached both
 * through invoke and through the command-line tool, and both routes must give the same texts.
 */
#include "sevk/printer_status.hpp"

#include <gtest/gtest.h>

#include "fakes/bridge_call.hpp"
#include "fakes/fake_powershell.hpp"
#include "fakes/powershell_literals.hpp"
#include "platform/powershell_output.hpp"

namespace varduna::sevk {
namespace {

TEST(PrinterStatusScript, NamesThePrinterOnlyAsALiteralAndNeverInAQuery) {
    const std::string script = printer_status_script("Ofis 'A'");
    // PowerShell escapes a single quote inside a single-quoted literal by doubling it, so Ofis 'A'
    // is written as 'Ofis ''A''' and the last quote closes the literal.
    EXPECT_TRUE(script.starts_with(std::string(platform::powershell_utf8_output) + "$name = 'Ofis ''A'''\n")) << script;
    EXPECT_EQ(script.find("-Filter"), std::string::npos);
    EXPECT_EQ(script.find("-Query"), std::string::npos);
    EXPECT_NE(script.find("Send($port.HostAddress, 1500)"), std::string::npos);
    for (const char* answer : {"'Bilinmiyor'", "'Çevrimdışı'", "'Çevrimiçi'"}) {
        EXPECT_NE(script.find(answer), std::string::npos) << answer;
    }
}

TEST(YaziciDurumKontrolCmd, HostileNamesReachTheScriptAsLiterals) {
    test::FakePowerShell fake;
    // The script for the plain word PRINTER is the pattern; each hostile script is compared with
    // it under the pairing of PRINTER with the hostile name.
    const std::string marker_script = printer_status_script("PRINTER");
    for (const std::string& name : test::hostile_texts()) {
        (void)test::invoke("yazici_durum_kontrol_cmd", {{"yaziciAdi", name}});
        // The fake keeps the calls of earlier rounds, so the last index picks the script of this
        // name.
        EXPECT_TRUE(test::values_stay_literal(fake.script(fake.calls().size() - 1), marker_script, {{"PRINTER", name}}));
    }
}

TEST(YaziciDurumKontrolCmd, RepliesWithTheTrimmedOutput) {
    test::FakePowerShell fake;
    fake.answer({{"stdout", "Çevrimiçi\r\n"}});
    const lib::Reply reply = test::invoke("yazici_durum_kontrol_cmd", {{"yaziciAdi", "Zebra"}});
    ASSERT_TRUE(reply.resolved);
    EXPECT_EQ(reply.value, "Çevrimiçi");
    const auto call = fake.calls().at(0);
    EXPECT_EQ(call["program"], "powershell");
    EXPECT_EQ(call["args"], (nlohmann::json{"-NoProfile", "-Command", printer_status_script("Zebra")}));

    // The byte ff can never occur in UTF-8, so it is replaced by U+FFFD instead of failing the
    // call, and the closing 0a is trimmed.
    fake.answer({{"stdout_hex", "4269ff0a"}});
    EXPECT_EQ(test::invoke("yazici_durum_kontrol_cmd", {{"yaziciAdi", "x"}}).value, "Bi\uFFFD");
    // A byte-order mark before the output: the word still reads as itself.
    fake.answer({{"stdout_hex", "efbbbfc387657672696d69c3a7690d0a"}});
    EXPECT_EQ(test::invoke("yazici_durum_kontrol_cmd", {{"yaziciAdi", "x"}}).value, "Çevrimiçi");

    fake.answer(nlohmann::json::object());
    EXPECT_EQ(test::invoke("yazici_durum_kontrol_cmd", {{"yaziciAdi", "x"}}).value, "");
}

TEST(YaziciDurumKontrolCmd, Failures) {
    test::FakePowerShell fake;
    fake.answer({{"stderr", " CIM hatasi \r\n"}, {"exit_code", 1}});
    // Unlike stdout, the error text is passed on untrimmed: one of the two spaces after the colon
    // comes from stderr, as does the line end.
    EXPECT_EQ(test::rejection(test::invoke("yazici_durum_kontrol_cmd", {{"yaziciAdi", "x"}})),
              "Durum kontrolü başarısız:  CIM hatasi \r\n");
    fake.make_unavailable();
    EXPECT_EQ(test::rejection(test::invoke("yazici_durum_kontrol_cmd", {{"yaziciAdi", "x"}})),
              "PowerShell çalıştırılamadı: No such file or directory");
}

TEST(YaziciDurumKontrolCmd, ThroughTheCommandLineTool) {
    test::FakePowerShell fake;
    const nlohmann::json args = {{"yaziciAdi", "O'Brien \"$x\""}};
    fake.answer({{"stdout", "Bilinmiyor\r\n"}});
    EXPECT_EQ(test::invoke_tool("yazici_durum_kontrol_cmd", args).value, "Bilinmiyor");
    EXPECT_EQ(fake.script(), printer_status_script("O'Brien \"$x\""));
    fake.answer(nlohmann::json::object());
    EXPECT_EQ(test::invoke_tool("yazici_durum_kontrol_cmd", args).value, "");
    // With no stderr the message stops after the colon and its space.
    fake.answer({{"exit_code", 1}});
    EXPECT_EQ(test::rejection(test::invoke_tool("yazici_durum_kontrol_cmd", args)), "Durum kontrolü başarısız: ");
    fake.make_unavailable();
    EXPECT_EQ(test::rejection(test::invoke_tool("yazici_durum_kontrol_cmd", args)),
              "PowerShell çalıştırılamadı: No such file or directory");
}

}  // namespace
}  // namespace varduna::sevk

// The report commands as the page reaches them: through the bridge of the whole program, called by
// tools/varduna-invoke, with the diagnostic lines on standard output before the reply.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>

#include "lib/bridge.hpp"
#include "rapor/report_end_to_end.hpp"
#include "rapor/report_records.hpp"
#include "lib/reply_json.hpp"

namespace varduna::rapor {
namespace {

// Outcome of one run of the tool. A status of -1 with no lines means the pipe could not be opened;
// otherwise status is what pclose returned, a wait status rather than a plain exit code, so the
// tests compare it with zero and nothing else.
struct Run {
    int status = -1;
    std::vector<std::string> lines;
};

// The JSON stands between single quotes, so the shell passes its double quotes and backslashes on
// unchanged; an argument must therefore contain no single quote. The pipe carries standard output,
// not standard error.
Run invoke(const std::string& name, const lib::Json& args) {
    const std::string command = std::string(VARDUNA_BINARY_DIR) + "/varduna-invoke " + name + " '" + args.dump() + "'";
    Run run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string output;
    std::array<char, 4096> buffer{};
    // Reads until fread returns 0 and appends by count, because the buffer is not null-terminated.
    // Draining the pipe before pclose lets the program write all its output, however long.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
    run.status = ::pclose(pipe);
    std::istringstream stream(output);
    // A last line without a newline still counts as a line, so lines.back() is the reply either
    // way.
    for (std::string line; std::getline(stream, line);) run.lines.push_back(line);
    return run;
}

TEST(ReportInvoke, ThreeDayFolderThroughTheProgramsBridge) {
    fixtures::TempFolder folder;
    fixtures::write_three_day_history(folder);
    const std::string dir = folder.path().string();
    const auto run = invoke("uretim_raporu_oku_klasor",
                            {{"kaynakKlasor", dir}, {"urunBilgileri", folder.file("urun_bilgileri.xlsx")}});
    // A failed run stops here, before its error reply is taken for a report.
    ASSERT_EQ(run.status, 0);
    // Whatever precedes the last line is diagnostics.
    const std::vector<std::string> diagnostics(run.lines.begin(), run.lines.end() - 1);
    // The workbooks must report in date order, each with its two rows and then its total. Order
    // rows start at row=3. raw shows the cell as it was read: "2" in the fixture arrives as
    // Int(2), while "-" stays a String and counts as 0.
    EXPECT_EQ(diagnostics, (std::vector<std::string>{
                               "[CAK] row=3 paket_sayisi=2 raw=Int(2)",
                               "[CAK] row=4 paket_sayisi=1 raw=Int(1)",
                               "[CAK] toplam paket_sayisi=3",
                               "[CAK] row=3 paket_sayisi=3 raw=Int(3)",
                               "[CAK] row=4 paket_sayisi=1 raw=Int(1)",
                               "[CAK] toplam paket_sayisi=4",
                               "[CAK] row=3 paket_sayisi=2 raw=Int(2)",
                               "[CAK] row=4 paket_sayisi=0 raw=String(\"-\")",
                               "[CAK] toplam paket_sayisi=2",
                           }));

    const auto reply = lib::Json::parse(run.lines.back());
    EXPECT_EQ(reply["kaynakKlasor"], dir);
    // The newest slip sets the reference date, and the day, week and month windows all end on it.
    EXPECT_EQ(reply["referansTarih"], "01.03.2024");
    EXPECT_EQ(reply["toplamDosya"], 3);
    const auto& periods = reply["periodlar"];
    ASSERT_EQ(periods.size(), 3u);
    // Comparing the whole text also fixes key order and number format. The month window covers 31
    // days, both ends included: 31 January, the 29 days of February 2024 and 1 March.
    EXPECT_EQ(lib::write_reply_json(periods[2]), fixtures::three_day_month_period);

    // Day and week: their own windows, daily rows and lists.
    EXPECT_EQ(periods[0]["key"], "1G");
    EXPECT_EQ(periods[0]["tarihAraligi"], "01.03.2024");
    EXPECT_EQ(lib::write_reply_json(periods[0]["gunluk"]), "[" + fixtures::three_day_daily_rows[2] + "]");
    // Lists run from the highest adet down. In the month list, entries with equal adet follow by
    // name: KA05, MS40, TVR15AG.
    EXPECT_EQ(lib::write_reply_json(periods[0]["urunler"]), R"([{"ad":"TSA12BTG Tv Ünitesi","adet":3},{"ad":"MS40 Masa","adet":1}])");
    EXPECT_EQ(lib::write_reply_json(periods[0]["ilceler"]), R"([{"ad":"kadıköy","adet":3},{"ad":"Kadıköy","adet":1}])");
    EXPECT_EQ(lib::write_reply_json(periods[0]["paket1Urunler"]), R"([{"ad":"MS40 Masa","adet":1}])");
    // MS40, whose package cell is "-" and which has no product row, is in paket1Urunler but not
    // here.
    EXPECT_EQ(lib::write_reply_json(periods[0]["tekPaketUrunler"]), "[]");
    EXPECT_EQ(periods[1]["key"], "1H");
    // Seven days with both ends included, across the leap day: 24 to 29 February and 1 March. The
    // slip of 20.02.2024 falls outside.
    EXPECT_EQ(periods[1]["tarihAraligi"], "24.02.2024 - 01.03.2024");
    EXPECT_EQ(lib::write_reply_json(periods[1]["gunluk"]),
              "[" + fixtures::three_day_daily_rows[1] + "," + fixtures::three_day_daily_rows[2] + "]");
    // With the first slip outside the window, TSA12BTG is left with one row of 2 packages; over
    // the month it has two rows and 4.
    EXPECT_EQ(lib::write_reply_json(periods[1]["govdePaketiUrunler"]),
              R"([{"ad":"TSA12BTG Tv Ünitesi","adet":1,"paket":2},{"ad":"TVR15AG Ünite TVR","adet":1,"paket":3}])");
    EXPECT_EQ(lib::write_reply_json(periods[1]["varyantlar"]),
              R"([{"ad":"Beyaz - Traverten - Gold","adet":3},{"ad":"Antrasit - Gold","adet":1}])");
    // 2.0 + 1.25; both are exact in binary, so plain equality holds.
    EXPECT_EQ(periods[1]["toplamSunta"], 3.25);
}

TEST(ReportInvoke, FailuresReachTheCallerAsTheirText) {
    fixtures::TempFolder folder;
    const std::string dir = folder.path().string();
    // The folder is empty, and the product workbook is given as an explicit null. The parallel
    // test below leaves that key out instead.
    const auto none = invoke("tevo_raporu_oku_klasor_cmd", {{"kaynakKlasor", dir}, {"urunBilgileri", nullptr}});
    EXPECT_NE(none.status, 0);
    ASSERT_FALSE(none.lines.empty());
    // The error is a JSON string on the last line, so it is parsed to undo the escapes of the
    // newline and the backslash. The message puts a backslash after the folder whatever separator
    // the folder itself uses.
    EXPECT_EQ(lib::Json::parse(none.lines.back()),
              "Rapor için TEVO üretim dosyası bulunamadı.\nBeklenen desen: " + dir +
                  "\\tevo_YYYYAAGG.xlsx veya tevo_YYYYAAGG_X.xlsx");
    // The second date is unreadable too and the folder holds no slips, yet the reply must name the
    // first date.
    const auto bad_date = invoke("uretim_raporu_oku_tarih_araligi_klasor",
                                 {{"baslangicTarih", "2024/03/05"}, {"bitisTarih", "x"}, {"kaynakKlasor", dir}});
    ASSERT_FALSE(bad_date.lines.empty());
    EXPECT_EQ(lib::Json::parse(bad_date.lines.back()), "Tarih okunamadı: 2024/03/05");
}

// Two of the 24 files are bad. Reading several at once must still end as reading in date order
// would: lines for days 1 to 12, then the error of day 13, with nothing from later days even if
// they were read sooner.
TEST(ReportInvoke, ParallelReadingKeepsTheOneByOneOutput) {
    fixtures::TempFolder folder;
    for (int d = 1; d <= 24; ++d) {
        const std::string name = "uretim_202403" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ".xlsx";
        if (d == 13) {
            std::FILE* f = std::fopen(folder.file(name).c_str(), "w");
            std::fputs("broken", f);
            std::fclose(f);
        } else if (d == 17) {
            // This one is a proper workbook, but with a single heading and no CAK sheet; its day
            // must not displace the error of day 13.
            fixtures::write_sheets(folder.file(name), {{"Paketleme", {{"Ürün Açıklaması"}}}});
        } else {
            // The package count equals the day, so each printed line shows which file it came
            // from.
            fixtures::write_slip_workbook(folder.file(name), {fixtures::slip_order("TSA12", "", "", std::to_string(d), 1)});
        }
    }
    const auto run = invoke("uretim_raporu_oku_klasor", {{"kaynakKlasor", folder.path().string()}});
    EXPECT_NE(run.status, 0);
    std::vector<std::string> expected;
    for (int d = 1; d <= 12; ++d) {
        expected.push_back("[CAK] row=3 paket_sayisi=" + std::to_string(d) + " raw=Int(" + std::to_string(d) + ")");
        expected.push_back("[CAK] toplam paket_sayisi=" + std::to_string(d));
    }
    // Twelve days at two lines each, plus the reply. A line from day 14 or later would break this
    // count.
    ASSERT_EQ(run.lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + 24), expected);
    const std::string message = lib::Json::parse(run.lines.back()).get<std::string>();
    // The text after "Detay: " is left open, and only the part before it is compared.
    EXPECT_TRUE(message.starts_with("Üretim dosyası açılamadı.\nDosya: " + folder.file("uretim_20240313.xlsx") + "\nDetay: "))
        << message;
}

}  // namespace
}  // namespace varduna::rapor

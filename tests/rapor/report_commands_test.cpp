/*
 * Runs the report commands the way the program's front end does, by name with JSON arguments
 * through a bridge, against real workbooks in temporary folders. Calls go through call(), and
 * rejection() and resolved() then check which way a command ended and hand back the error text or
 * the report. The tests move from file names and dates over folder errors to whole reports, and
 * the last ones let the slip command write the history that is then read. Those set the
 * process-wide clock, which has to be reset after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "lib/bridge.hpp"
#include "platform/local_time.hpp"
#include "rapor/report_end_to_end.hpp"
#include "rapor/report_folder.hpp"
#include "rapor/report_records.hpp"
#include "lib/reply_json.hpp"
#include "rapor/workbook_fixtures.hpp"

namespace varduna::rapor {
namespace {

using fixtures::SlipOrder;
using lib::Json;

// Built at the first call and then shared by the tests, which works because it is handed out as
// const and holds only the registered report commands.
const lib::Bridge& bridge() {
    static const lib::Bridge b = [] {
        lib::Bridge made;
        lib::register_report_commands(made);
        return made;
    }();
    return b;
}

// An empty result means that the bridge has no command of this name. That is recorded as a
// failure, and a default reply goes back so that the test can carry on without reading an empty
// optional.
lib::Reply call(std::string name, Json args) {
    const auto reply = bridge().call({std::move(name), std::move(args)});
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(lib::Reply{});
}

// A value that is not a string comes back as empty text, so the caller's comparison fails in the
// usual way instead of the JSON conversion throwing.
std::string rejection(std::string name, Json args) {
    const auto reply = call(std::move(name), std::move(args));
    EXPECT_FALSE(reply.resolved) << reply.value.dump();
    return reply.value.is_string() ? reply.value.get<std::string>() : std::string();
}

// The check does not end the test: after a rejection the error value itself is returned, and its
// text is in the failure message.
Json resolved(std::string name, Json args) {
    const auto reply = call(std::move(name), std::move(args));
    EXPECT_TRUE(reply.resolved) << reply.value.dump();
    return reply.value;
}

// A slip line with the fixed product name "Ünite". When no product workbook supplies a name, that
// word shows up in the product names of the report.
SlipOrder order(std::string aciklama, int adet, std::string ilce = "Kadıköy") {
    SlipOrder o;
    o.aciklama = std::move(aciklama);
    o.urun_ismi = "Ünite";
    o.adet = adet;
    o.ilce = std::move(ilce);
    return o;
}

// Writes the text as it is, which gives files that have the name of a workbook but not its
// content. The folder must exist, since fopen creates only the file.
void write_file(const std::string& path, std::string_view text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The date may be followed by nothing, by a running number or by a time. A running number goes
// from 1 to 999 without leading zeros, so "_0", "_01" and "_1000" fail. A time has exactly six
// digits up to 235960, so second 60 passes and 61 does not.
TEST(SlipFileDate, TheNamesTheSlipCommandGivesADay) {
    const std::pair<std::string, std::optional<platform::LocalDate>> cases[] = {
        {"uretim_20240105.xlsx", platform::LocalDate{2024, 1, 5}},
        {"uretim_20240105_1.xlsx", platform::LocalDate{2024, 1, 5}},
        {"uretim_20240105_10.xlsx", platform::LocalDate{2024, 1, 5}},
        {"uretim_20240105_999.xlsx", platform::LocalDate{2024, 1, 5}},
        {"uretim_20240105_143005.xlsx", platform::LocalDate{2024, 1, 5}},
        {"uretim_20240105_000000.xlsx", platform::LocalDate{2024, 1, 5}},
        {"uretim_20240105_235960.xlsx", platform::LocalDate{2024, 1, 5}},
        {"uretim_20240105_0.xlsx", std::nullopt},
        {"uretim_20240105_01.xlsx", std::nullopt},
        {"uretim_20240105_1000.xlsx", std::nullopt},
        {"uretim_20240105_14300.xlsx", std::nullopt},
        {"uretim_20240105_1430050.xlsx", std::nullopt},
        {"uretim_20240105_240000.xlsx", std::nullopt},
        {"uretim_20240105_236000.xlsx", std::nullopt},
        {"uretim_20240105_235961.xlsx", std::nullopt},
        {"uretim_20240105_x.xlsx", std::nullopt},
        {"uretim_20240105_.xlsx", std::nullopt},
        {"uretim_20240105__1.xlsx", std::nullopt},
        {"uretim_20240105_1_2.xlsx", std::nullopt},
        {"uretim_20240105_\u0661.xlsx", std::nullopt},
        {"uretim_20240105_1.XLSX", std::nullopt},
        {"uretim_20241301_1.xlsx", std::nullopt},
        {"Uretim_20240106.xlsx", std::nullopt},
        {"uretim_20241301.xlsx", std::nullopt},
        {"uretim_20230229.xlsx", std::nullopt},
        {"uretim_20240229.xlsx", platform::LocalDate{2024, 2, 29}},
        {"uretim_2024010.xlsx", std::nullopt},
        {"uretim_20240107.XLSX", std::nullopt},
        {"uretim_2024010\u0665.xlsx", std::nullopt},
        {"xuretim_20240105.xlsx", std::nullopt},
        {"notes.txt", std::nullopt},
    };
    // The match covers the whole name and its case: "Uretim", ".XLSX" and a letter in front fail.
    // Digits must be ASCII, so Arabic-Indic ones fail too, and the date must exist: 29 February
    // passes for 2024 but not for 2023.
    for (const auto& [name, expected] : cases) EXPECT_EQ(slip_file_date(name), expected) << name;
}

// The year-first form and the day-first form with points are both read, and give the same date.
TEST(ParseDateArgument, TwoFormsInOrder) {
    EXPECT_EQ(parse_date_argument("2024-03-05"), (platform::LocalDate{2024, 3, 5}));
    EXPECT_EQ(parse_date_argument("05.03.2024"), (platform::LocalDate{2024, 3, 5}));
    // Spaces are not trimmed and the day must exist in its month. The message repeats the argument
    // as given, spaces included, and for an empty argument it ends right after the colon.
    for (const char* bad : {"2024/03/05", "2024-02-30", " 2024-03-05", "05.03.2024 ", "", "32.01.2024"}) {
        EXPECT_EQ(parse_date_argument(bad).error(), std::string("Tarih okunamadı: ") + bad);
    }
}

TEST(ReportCommands, FolderReadsOnlySlipWorkbooks) {
    fixtures::TempFolder folder;
    fixtures::write_slip_workbook(folder.file("uretim_20240105.xlsx"), {order("TSA12BTG", 2)});
    // None of these can be opened as a workbook, and one unreadable slip fails the whole report,
    // so a resolved call proves that they were passed over by name alone.
    for (const char* other : {"uretim_20240105_01.xlsx", "uretim_20240105_x.xlsx", "Uretim_20240106.xlsx",
                              "uretim_20241301.xlsx", "uretim_2024010.xlsx", "uretim_20240107.XLSX", "notes.txt"}) {
        write_file(folder.file(other), "not a workbook");
    }
    // A folder with a valid slip name has to be left out as well, so the type of the entry is
    // checked besides its name.
    std::filesystem::create_directory(folder.path() / "uretim_20240108.xlsx");

    const Json report = resolved("uretim_raporu_oku_klasor", {{"kaynakKlasor", folder.path().string()}});
    EXPECT_EQ(report["toplamDosya"], 1);
    EXPECT_EQ(report["referansTarih"], "05.01.2024");
    EXPECT_EQ(report["kaynakKlasor"], folder.path().string());
    EXPECT_EQ(report["periodlar"][0]["toplamAdet"], 2);
}

TEST(ReportCommands, FolderFailures) {
    fixtures::TempFolder folder;
    const std::string empty = folder.path().string();
    const std::string missing = folder.file("yok");
    // A missing folder and a folder without slips give different messages, each with the path that
    // was looked at.
    EXPECT_EQ(rejection("uretim_raporu_oku_klasor", {{"kaynakKlasor", missing}}),
              "Geçmiş üretim klasörü bulunamadı.\nBeklenen konum: " + missing);
    // A null product workbook counts as not given. The pattern is joined to the folder with a
    // backslash on every platform, since it is text for the user and not a path that gets opened.
    EXPECT_EQ(rejection("uretim_raporu_oku_klasor", {{"kaynakKlasor", empty}, {"urunBilgileri", nullptr}}),
              "Rapor için geçmiş üretim dosyası bulunamadı.\nBeklenen desen: " + empty + "\\uretim_YYYYAAGG.xlsx");
    EXPECT_EQ(rejection("uretim_raporu_oku_tarih_araligi_klasor",
                        {{"baslangicTarih", "2024-01-01"}, {"bitisTarih", "2024-01-02"}, {"kaynakKlasor", empty}}),
              "Rapor için geçmiş üretim dosyası bulunamadı.\nBeklenen desen: " + empty + "\\uretim_YYYYAAGG.xlsx");
    // Here the path exists but is a file, so listing it fails. What follows "Detay: " comes from
    // the system and differs between platforms, so only the start of the message is compared.
    const std::string file = folder.file("uretim_20240105.xlsx");
    write_file(file, "x");
    const std::string listing = rejection("uretim_raporu_oku_klasor", {{"kaynakKlasor", file}});
    EXPECT_TRUE(listing.starts_with("Geçmiş klasörü okunamadı.\nKlasör: " + file + "\nDetay: ")) << listing;
}

// Without a folder argument the commands use one fixed path. The test relies on that path being
// absent on the machine it runs on, as it expects the "not found" message with the path in it.
TEST(ReportCommands, DefaultHistoryFolderIsFixed) {
    const std::string expected =
        "Geçmiş üretim klasörü bulunamadı.\nBeklenen konum: G:\\Drive'ım\\Varduna\\ÜRETİM\\geçmiş";
    EXPECT_EQ(rejection("uretim_raporu_oku", Json()), expected);
    EXPECT_EQ(rejection("uretim_raporu_oku_tarih", {{"tarih", "2024-03-05"}}), expected);
    // Dates are read before the folder is looked for, so a bad date is reported even though the
    // folder is missing too. Of two bad dates the start date is reported.
    EXPECT_EQ(rejection("uretim_raporu_oku_tarih", {{"tarih", "2024/03/05"}}), "Tarih okunamadı: 2024/03/05");
    EXPECT_EQ(rejection("uretim_raporu_oku_tarih_araligi", {{"baslangicTarih", "x"}, {"bitisTarih", "y"}}),
              "Tarih okunamadı: x");
    EXPECT_EQ(rejection("uretim_raporu_oku_tarih_araligi", {{"baslangicTarih", "01.03.2024"}, {"bitisTarih", "y"}}),
              "Tarih okunamadı: y");
    // With both dates readable, each in a different form, the call gets as far as the missing
    // folder.
    EXPECT_EQ(rejection("uretim_raporu_oku_tarih_araligi",
                        {{"baslangicTarih", "01.03.2024"}, {"bitisTarih", "2024-03-02"}}),
              expected);
}

TEST(ReportCommands, RangeIsOrderedAndDamagedWorkbooksFailEveryCommand) {
    fixtures::TempFolder folder;
    const std::string dir = folder.path().string();
    fixtures::write_slip_workbook(folder.file("uretim_20240301.xlsx"), {order("TSA12", 1)});
    fixtures::write_slip_workbook(folder.file("uretim_20240310.xlsx"), {order("TSA12", 2)});
    fixtures::write_slip_workbook(folder.file("uretim_20240315.xlsx"), {order("TSA12", 4)});
    // Only the slips of the 1st and the 10th lie in the range, so the pieces are 1 + 2 = 3 and the
    // 4 of the 15th stay out.
    const Json forward = resolved("uretim_raporu_oku_tarih_araligi_klasor",
                                  {{"baslangicTarih", "01.03.2024"}, {"bitisTarih", "2024-03-10"}, {"kaynakKlasor", dir}});
    const Json backward = resolved("uretim_raporu_oku_tarih_araligi_klasor",
                                   {{"baslangicTarih", "10.03.2024"}, {"bitisTarih", "01.03.2024"}, {"kaynakKlasor", dir}});
    // Dates given the wrong way round are swapped, and the whole reply must be equal, so the
    // written range runs from the earlier to the later day here too.
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward["key"], "OZEL");
    EXPECT_EQ(forward["tarihAraligi"], "01.03.2024 - 10.03.2024");
    EXPECT_EQ(forward["toplamAdet"], 3);
    EXPECT_EQ(forward["toplamGun"], 2);

    // This slip is dated four years before the range and still fails the command: the workbooks
    // are read first and the range is picked from the results.
    const std::string damaged = folder.file("uretim_20200101.xlsx");
    write_file(damaged, "not a workbook");
    const std::string message =
        rejection("uretim_raporu_oku_tarih_araligi_klasor",
                  {{"baslangicTarih", "01.03.2024"}, {"bitisTarih", "10.03.2024"}, {"kaynakKlasor", dir}});
    EXPECT_TRUE(message.starts_with("Üretim dosyası açılamadı.\nDosya: " + damaged + "\nDetay: ")) << message;
}

// Two workbooks fail in different ways, the 7th for a missing sheet and the 13th because it is no
// workbook at all. The one earlier in the listing must be reported, even if reading ahead meets
// the other failure first; otherwise the message could change from run to run.
TEST(ReportCommands, FirstFailingWorkbookInListingOrderWins) {
    fixtures::TempFolder folder;
    for (int d = 1; d <= 20; ++d) {
        // The day is padded to two digits, without which the name would hold no eight-digit date
        // and the file would be ignored.
        const std::string name = "uretim_202403" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ".xlsx";
        if (d == 7) fixtures::write_sheets(folder.file(name), {{"Paketleme", {{"Ürün Açıklaması"}}}});
        else if (d == 13) write_file(folder.file(name), "broken");
        else fixtures::write_slip_workbook(folder.file(name), {order("TSA12", 1)});
    }
    const std::string message = rejection("uretim_raporu_oku_klasor", {{"kaynakKlasor", folder.path().string()}});
    EXPECT_TRUE(message.starts_with("CAK sayfası okunamadı.\nDosya: " + folder.file("uretim_20240307.xlsx"))) << message;
}

// Each workbook of a folder writes its own bounded block of lines, in listing order, also when the
// folder has more workbooks than may be read ahead of the one being written.
TEST(ReportCommands, EachWorkbookWritesABoundedBlockOfCuttingLines) {
    fixtures::TempFolder folder;
    // One row more than the 1000 that are written out per workbook, so that each block has to end
    // with the line for what was left out.
    constexpr int days = 80;
    constexpr int rows = 1001;
    for (int d = 1; d <= days; ++d) {
        // The package count of each row is the day number d, so every line shows which workbook it
        // came from and a mixed-up block is noticed.
        fixtures::SheetRows cutting = {{"Sunta", "PVC", "Paket Sayısı"}};
        for (int r = 0; r < rows; ++r) cutting.push_back({1, 1, d});
        fixtures::write_sheets(folder.file("uretim_" + platform::LocalDate{2024, 1, 1}.plus_days(d).compact() + ".xlsx"),
                               {{"Paketleme", {{"Ürün Açıklaması"}}}, {"CAK", cutting}});
    }
    ::testing::internal::CaptureStdout();
    // Standard output is captured only around the command, after the fixtures have been written,
    // so just the lines of the report are compared.
    const Json report = resolved("uretim_raporu_oku_klasor", {{"kaynakKlasor", folder.path().string()}});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(report["toplamDosya"], days);

    std::vector<std::string> expected;
    for (int d = 1; d <= days; ++d) {
        // Data starts in sheet row 2, below the headings, hence r + 2. The total covers the
        // unwritten row too: for d = 3 it is 1001 * 3 = 3003, not 3000.
        for (int r = 0; r < 1000; ++r) expected.push_back(fmt::format("[CAK] row={} paket_sayisi={} raw=Int({})", r + 2, d, d));
        expected.push_back("[CAK] ... 1 satır daha yazılmadı");
        expected.push_back(fmt::format("[CAK] toplam paket_sayisi={}", rows * d));
    }
    std::vector<std::string> lines;
    // Takes each line up to its newline; text after the last newline would be dropped.
    for (std::size_t at = 0, end; (end = printed.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(printed.substr(at, end - at));
    // The sizes must agree before std::mismatch runs, because it is given no end for the second
    // list and would read past it if that were shorter.
    ASSERT_EQ(lines.size(), expected.size());
    const auto differs = std::mismatch(lines.begin(), lines.end(), expected.begin());
    // Reports only the first differing line. Comparing the vectors directly could print 80 * 1002
    // = 80160 lines.
    if (differs.first != lines.end()) ADD_FAILURE() << "line " << differs.first - lines.begin() << ": " << *differs.first;
}

TEST(ReportCommands, ProductWorkbookArgument) {
    fixtures::TempFolder folder;
    const std::string dir = folder.path().string();
    fixtures::write_slip_workbook(folder.file("uretim_20240105.xlsx"), {order("TSA12BTG", 2)});
    const std::string products = folder.file("urun_bilgileri.xlsx");
    fixtures::write_product_workbook(products, {{.code = "TSA12", .urun_ismi = "Tv Ünitesi"}});

    // Null, empty and blank arguments all mean that no product workbook is given. The name is then
    // the model code with the slip's own product name, "TSA12 Ünite".
    for (const Json& blank : {Json(nullptr), Json(""), Json(" \t ")}) {
        const Json report = resolved("uretim_raporu_oku_klasor", {{"kaynakKlasor", dir}, {"urunBilgileri", blank}});
        EXPECT_EQ(report["periodlar"][0]["urunler"][0]["ad"], "TSA12 Ünite");
    }
    // The path is trimmed before it is opened. With the product known, the name keeps the variant
    // letters and takes its text from the product workbook.
    const Json named = resolved("uretim_raporu_oku_klasor", {{"kaynakKlasor", dir}, {"urunBilgileri", " " + products + " "}});
    EXPECT_EQ(named["periodlar"][0]["urunler"][0]["ad"], "TSA12BTG Tv Ünitesi");

    // The history folder is missing as well, but the product workbook is read first and so its
    // error is the one reported, with the trimmed path.
    const std::string missing = folder.file("yok.xlsx");
    const std::string message =
        rejection("uretim_raporu_oku_klasor", {{"kaynakKlasor", folder.file("yok")}, {"urunBilgileri", "  " + missing}});
    EXPECT_TRUE(message.starts_with("Urun bilgileri dosyasi okunamadi.\nDosya: " + missing + "\nDetay: ")) << message;
}

TEST(ReportCommands, ReferenceDateAndPeriods) {
    fixtures::TempFolder folder;
    // The later slip is written first, so neither the reference date nor the order of the rows can
    // come from the order in which the files were made.
    fixtures::write_slip_workbook(folder.file("uretim_20240301.xlsx"), {order("TSA12", 1)});
    fixtures::write_slip_workbook(folder.file("uretim_20240220.xlsx"), {order("TSA12", 2)});
    const std::string dir = folder.path().string() + "/";
    const Json report = resolved("uretim_raporu_oku_klasor", {{"kaynakKlasor", dir}});
    // The folder is returned exactly as it was passed, with its trailing slash.
    EXPECT_EQ(report["kaynakKlasor"], dir);
    EXPECT_EQ(report["referansTarih"], "01.03.2024");
    EXPECT_EQ(report["toplamDosya"], 2);
    // The periods are day, week and month up to the reference date, which is the latest slip's.
    // The week starts on 24 February and misses the slip of the 20th; the month starts on 31
    // January and holds both, the older row first.
    EXPECT_EQ(report["periodlar"][0]["toplamGun"], 1);
    EXPECT_EQ(report["periodlar"][1]["toplamGun"], 1);
    EXPECT_EQ(report["periodlar"][2]["toplamGun"], 2);
    EXPECT_EQ(report["periodlar"][2]["gunluk"][0]["tarih"], "20.02.2024");
}

TEST(ReportCommands, ThreeDaysEndToEnd) {
    fixtures::TempFolder folder;
    fixtures::write_three_day_history(folder);
    const std::string dir = folder.path().string();
    const Json report =
        resolved("uretim_raporu_oku_klasor", {{"kaynakKlasor", dir}, {"urunBilgileri", folder.file("urun_bilgileri.xlsx")}});
    EXPECT_EQ(report["toplamDosya"], 3);
    EXPECT_EQ(report["referansTarih"], "01.03.2024");
    const auto& periods = report["periodlar"];
    ASSERT_EQ(periods.size(), 3u);
    // The written text is compared, not the parsed values, so the order of the keys and the form
    // of the numbers are checked as well.
    EXPECT_EQ(lib::write_reply_json(periods[2]), fixtures::three_day_month_period);

    EXPECT_EQ(periods[0]["tarihAraligi"], "01.03.2024");
    // The day holds only the third row of the history and the week the last two, so the same daily
    // rows must reappear unchanged in each window that covers them.
    EXPECT_EQ(lib::write_reply_json(periods[0]["gunluk"]), "[" + fixtures::three_day_daily_rows[2] + "]");
    EXPECT_EQ(periods[0]["toplamAdet"], 4);
    EXPECT_EQ(periods[1]["tarihAraligi"], "24.02.2024 - 01.03.2024");
    EXPECT_EQ(lib::write_reply_json(periods[1]["gunluk"]),
              "[" + fixtures::three_day_daily_rows[1] + "," + fixtures::three_day_daily_rows[2] + "]");
    EXPECT_EQ(periods[1]["toplamAdet"], 9);
    EXPECT_EQ(periods[1]["toplamPvc"], 6.0);

    // The ends are given in reverse and in two forms, and they span the same 31 days as the month
    // above, from 31 January to 1 March.
    const Json custom = resolved("uretim_raporu_oku_tarih_araligi_klasor",
                                 {{"baslangicTarih", "2024-03-01"}, {"bitisTarih", "31.01.2024"}, {"kaynakKlasor", dir},
                                  {"urunBilgileri", folder.file("urun_bilgileri.xlsx")}});
    // With the key and the title replaced, the month must equal the custom period, which shows
    // that both kinds get the same rows, totals and lists from the same days.
    Json month = Json::parse(fixtures::three_day_month_period);
    month["key"] = "OZEL";
    month["baslik"] = "Özel";
    EXPECT_EQ(lib::write_reply_json(custom), lib::write_reply_json(month));
}

// Slips made by the slip command itself, on the days its clock is set to.
class SlipsOfADay : public ::testing::Test {
protected:
    // The clock override belongs to the whole process, so it is taken back here, where it also
    // happens after a test that stopped early. Left in place it would give later tests a wrong
    // day.
    void TearDown() override { platform::set_local_now_override(std::nullopt); }

    // One run of the slip command on `day` with the orders (receiver, shipping code, quantity) of a
    // new shipping list in `list_folder`.
    void make_slip(platform::LocalDate day, const std::filesystem::path& list_folder, const std::string& history,
                   const std::vector<std::tuple<std::string, std::string, int>>& orders) {
        // Every slip of a day is made at the same time, 10:00, so runs on one day cannot be told
        // apart by the clock.
        platform::set_local_now_override(platform::LocalDateTime{day, 10, 0, 0});
        fixtures::SheetRows rows = {{"Sıra", "Alıcı", "Ürün Adı", "İlçe", "Kargo Kodu", "Adet"}};
        for (const auto& [receiver, code, quantity] : orders) {
            // The heading is already in the list, so its size is the number of the next order: 1
            // for the first, 2 for the second.
            rows.push_back({static_cast<int>(rows.size()), receiver, "TSA12BTG Sehpa", "Kadıköy", code, quantity});
        }
        // A new number for each run keeps a later list from overwriting an earlier one in the same
        // folder.
        const std::string list = (list_folder / ("kargo_" + std::to_string(++lists) + ".xlsx")).string();
        fixtures::write_sheets(list, {{"Sayfa1", rows}});
        const std::string products = (list_folder / "urun_bilgileri.xlsx").string();
        // Written on the first run only; later runs in the same folder reuse it.
        if (!std::filesystem::exists(products)) fixtures::write_product_workbook(products, {{.code = "TSA12", .urun_ismi = "Sehpa"}});

        // A bridge of its own with just the slip commands, apart from the shared one for the
        // reports.
        lib::Bridge slips;
        lib::register_slip_commands(slips);
        const Json args = {{"kargoDosya", list}, {"urunDosya", products}, {"gecmisDizin", history}};
        const auto reply = slips.call(lib::Request{"uretim_fisi_olustur", args});
        // A failed assertion leaves only this helper, not the calling test, which then goes on
        // with the slip missing. Assertions of this kind also need the function to return void.
        ASSERT_TRUE(reply && reply->resolved) << (reply ? reply->value.dump() : "no such command");
    }

    // Starts at 0 for each test, since the test framework makes a new fixture object every time.
    int lists = 0;
};

TEST_F(SlipsOfADay, EverySlipOfTheDayIsSummedIntoItsRow) {
    fixtures::TempFolder folder;
    const std::string history = folder.file("gecmis");
    make_slip({2025, 3, 13}, folder.path(), history, {{"Ece", "900", 7}});
    make_slip({2025, 3, 14}, folder.path(), history, {{"Ali", "111", 2}, {"Ayşe", "222", 3}});
    // The second list repeats Ali's order: the day's second slip holds only Can's.
    make_slip({2025, 3, 14}, folder.path(), history, {{"Ali", "111", 2}, {"Can", "333", 4}});
    // The second slip of a day gets the running number 1. Had it replaced the first, the orders of
    // Ali and Ayşe would be lost to the report.
    ASSERT_TRUE(std::filesystem::is_regular_file(history + "/uretim_20250314_1.xlsx"));

    const Json report = resolved("uretim_raporu_oku_klasor", {{"kaynakKlasor", history}});
    // Files and days are counted apart: three slips were read, but the two of 14 March make one
    // day with one row. Its pieces are 2 + 3 from the first slip and 4 from the second, 9 from 3
    // orders.
    EXPECT_EQ(report["toplamDosya"], 3);
    EXPECT_EQ(report["referansTarih"], "14.03.2025");
    const Json& day = report["periodlar"][0];
    EXPECT_EQ(day["toplamGun"], 1);
    EXPECT_EQ(day["toplamSiparis"], 3);
    EXPECT_EQ(day["toplamAdet"], 9);
    EXPECT_EQ(lib::write_reply_json(day["gunluk"]),
              R"([{"tarih":"14.03.2025","gun":"Cuma","siparis":3,"adet":9,"sunta":0.0,"delik":0.0,"pvc":0.0,"paketSayisi":0.0}])");
    EXPECT_EQ(lib::write_reply_json(day["urunler"]), R"([{"ad":"TSA12 Sehpa","adet":9}])");
    // The week adds the 7 pieces of the 13th to the 9 of the 14th. Two rows for three files show
    // that slips are merged by day and not over the whole window.
    const Json& week = report["periodlar"][1];
    EXPECT_EQ(week["toplamGun"], 2);
    EXPECT_EQ(week["toplamAdet"], 16);
    ASSERT_EQ(week["gunluk"].size(), 2u);
    EXPECT_EQ(week["gunluk"][0]["adet"], 7);
    EXPECT_EQ(week["gunluk"][1]["adet"], 9);

    // A custom range goes through the same merging, so the day is one row here as well.
    const Json range = resolved("uretim_raporu_oku_tarih_araligi_klasor",
                                {{"baslangicTarih", "14.03.2025"}, {"bitisTarih", "14.03.2025"}, {"kaynakKlasor", history}});
    EXPECT_EQ(range["toplamAdet"], 9);
    EXPECT_EQ(range["gunluk"].size(), 1u);
}

// Lists, product workbook and slips all share one folder here. Only the slips have names that the
// report accepts, so the other workbooks beside them are not counted.
TEST_F(SlipsOfADay, HistoryFolderThatIsTheOutputFolderCountsEachSlipOnce) {
    fixtures::TempFolder folder;
    const std::string dir = folder.path().string();
    make_slip({2025, 3, 14}, folder.path(), dir, {{"Ali", "111", 2}});
    make_slip({2025, 3, 14}, folder.path(), dir, {{"Ali", "111", 2}, {"Can", "333", 4}});
    // A copy of a slip saved into the same folder under a further number would be read as another
    // slip and would double its orders.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "uretim_20250314_2.xlsx"));

    const Json report = resolved("uretim_raporu_oku_klasor", {{"kaynakKlasor", dir}});
    // Two slips with Ali's 2 pieces and Can's 4 give 2 orders and 6 pieces; the order repeated in
    // the second list is not counted again.
    EXPECT_EQ(report["toplamDosya"], 2);
    EXPECT_EQ(report["periodlar"][0]["toplamSiparis"], 2);
    EXPECT_EQ(report["periodlar"][0]["toplamAdet"], 6);
}

}  // namespace
}  // namespace varduna::rapor

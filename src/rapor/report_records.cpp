/*
 * Builds JSON values from the report records and reply text from those values. The builders nest:
 * a report takes in its periods, a period its daily rows and name lists, a list its entries. Json
 * is an ordered_json, so keys leave in the order they are inserted here, and moving an assignment
 * changes the reply text. The serialize functions hand a builder's value to lib::write_reply_json,
 * which alone decides the final text.
 */
#include "rapor/report_records.hpp"
#include "lib/reply_json.hpp"


namespace varduna::rapor {

namespace {

// Starting from Json::array() makes an empty list come out as [], where a default-constructed Json
// would come out as null.
Json list_json(const std::vector<NameCount>& list) {
    Json array = Json::array();
    for (const auto& entry : list) array.push_back(name_count_json(entry));
    return array;
}

}  // namespace

Json name_count_json(const NameCount& entry) {
    Json object = {{"ad", entry.ad}, {"adet", entry.adet}};
    // Tests whether the count is set, not its value: a paket of 0 is still written, and an unset
    // one leaves the key out instead of writing null.
    if (entry.paket) object["paket"] = *entry.paket;
    return object;
}

Json daily_row_json(const DailyRow& row) {
    // Every inner pair starts with a string, which is what makes nlohmann read the braces as an
    // object and not as an array of arrays.
    return {{"tarih", row.tarih}, {"gun", row.gun},     {"siparis", row.siparis}, {"adet", row.adet},
            {"sunta", row.sunta}, {"delik", row.delik}, {"pvc", row.pvc},         {"paketSayisi", row.paket_sayisi}};
}

Json report_period_json(const ReportPeriod& period) {
    Json gunluk = Json::array();
    for (const auto& row : period.gunluk) gunluk.push_back(daily_row_json(row));
    Json object = Json::object();
    object["key"] = period.key;
    object["baslik"] = period.baslik;
    object["tarihAraligi"] = period.tarih_araligi;
    object["toplamGun"] = period.toplam_gun;
    object["toplamSiparis"] = period.toplam_siparis;
    object["toplamAdet"] = period.toplam_adet;
    object["toplamSunta"] = period.toplam_sunta;
    object["toplamDelik"] = period.toplam_delik;
    object["toplamPvc"] = period.toplam_pvc;
    object["toplamPaketSayisi"] = period.toplam_paket_sayisi;
    object["urunCesidi"] = period.urun_cesidi;
    object["ilceSayisi"] = period.ilce_sayisi;
    // Moves the finished array in, so the rows are not copied; the local must not be read after
    // this.
    object["gunluk"] = std::move(gunluk);
    object["urunler"] = list_json(period.urunler);
    object["ilceler"] = list_json(period.ilceler);
    object["urunDagilimi"] = list_json(period.urun_dagilimi);
    object["varyantlar"] = list_json(period.varyantlar);
    object["paket1Urunler"] = list_json(period.paket1_urunler);
    object["paket2Urunler"] = list_json(period.paket2_urunler);
    object["paket3Urunler"] = list_json(period.paket3_urunler);
    object["tekPaketUrunler"] = list_json(period.tek_paket_urunler);
    object["govdePaketiUrunler"] = list_json(period.govde_paketi_urunler);
    object["kapakPaketiUrunler"] = list_json(period.kapak_paketi_urunler);
    object["tvrUstModulUrunler"] = list_json(period.tvr_ust_modul_urunler);
    object["aksesuarPaketiUrunler"] = list_json(period.aksesuar_paketi_urunler);
    return object;
}

Json production_report_json(const ProductionReport& report) {
    Json periods = Json::array();
    for (const auto& period : report.periodlar) periods.push_back(report_period_json(period));
    Json object = Json::object();
    object["kaynakKlasor"] = report.kaynak_klasor;
    object["referansTarih"] = report.referans_tarih;
    object["toplamDosya"] = report.toplam_dosya;
    object["periodlar"] = std::move(periods);
    return object;
}

std::string serialize_name_count(const NameCount& entry) { return lib::write_reply_json(name_count_json(entry)); }
std::string serialize_daily_row(const DailyRow& row) { return lib::write_reply_json(daily_row_json(row)); }
std::string serialize_period_daily_rows(const ReportPeriod& period) {
    // Builds the whole period and picks out one key, so the rows read exactly as they do inside
    // the full period; a period without rows gives []. The key must stay the one
    // report_period_json sets, because operator[] would add a missing key as null.
    return lib::write_reply_json(report_period_json(period)["gunluk"]);
}
std::string serialize_report_period(const ReportPeriod& period) { return lib::write_reply_json(report_period_json(period)); }
std::string period_to_json(const ReportPeriod& period) { return serialize_report_period(period); }
std::string serialize_production_report(const ProductionReport& report) {
    return lib::write_reply_json(production_report_json(report));
}

}  // namespace varduna::rapor

// A folder of three slip workbooks and a product workbook, and the report it must give.
#pragma once

#include <string>

#include "rapor/workbook_fixtures.hpp"

namespace varduna::rapor::fixtures {

// Fills one order row, taking the strings by value so that they can be moved in. sunta, delik and
// pvc default to "-", which the expected figures add up as zero: KA05 Sehpa has "-" for delik, so
// its day comes to 4.0 from the other row alone.
inline SlipOrder slip_order(std::string aciklama, std::string urun_ismi, std::string ilce, std::string paket, int adet,
                            std::string sunta = "-", std::string delik = "-", std::string pvc = "-") {
    SlipOrder o;
    o.aciklama = std::move(aciklama);
    o.urun_ismi = std::move(urun_ismi);
    o.ilce = std::move(ilce);
    o.paket = std::move(paket);
    o.adet = adet;
    o.sunta = std::move(sunta);
    o.delik = std::move(delik);
    o.pvc = std::move(pvc);
    return o;
}

// 20.02.2024, 28.02.2024 and 01.03.2024 in `folder`; the product workbook is urun_bilgileri.xlsx.
inline void write_three_day_history(const TempFolder& folder) {
    // The three measures are summed once per row and not multiplied by adet: sunta for this day is
    // 1.25 + 0.5 = 1.75, although the first row has adet 2.
    write_slip_workbook(folder.file("uretim_20240220.xlsx"),
                        {slip_order("TSA12BTG Tv Ünitesi", "Tv Ünitesi", "Kadıköy", "2", 2, "1.25", "4", "2.5"),
                         slip_order("KA05 Sehpa", "Sehpa", "Üsküdar", "1", 1, "0.5", "-", "1")});
    write_slip_workbook(folder.file("uretim_20240228.xlsx"),
                        {slip_order("TVR15AG Ünite", "???", "Kadıköy", "3", 1, "2", "6", "3,5"),
                         slip_order("ÖZEL ÜRÜN", "", "Beşiktaş", "1", 4)});
    // Lower-case kadıköy stays a district of its own beside Kadıköy, which makes ilceSayisi 4. The
    // "-" of MS40 adds 0 to paketSayisi, yet paket1Urunler lists the row. TSA12BTG comes back from
    // the first day, so paket2Urunler counts 2 rows where urunler counts 2 + 3 = 5 pieces.
    write_slip_workbook(folder.file("uretim_20240301.xlsx"),
                        {slip_order("TSA12BTG Tv Ünitesi", "Tv Ünitesi", "kadıköy", "2", 3, "1.25", "4", "2.5"),
                         slip_order("MS40 Masa", "Masa", "Kadıköy", "-", 1)});
    write_product_workbook(folder.file("urun_bilgileri.xlsx"),
                           {{.code = "TSA12", .urun_ismi = "Tv Ünitesi", .kulp = "Var", .kapak_adedi = "2"},
                            {.code = "TVR15", .urun_ismi = "Ünite TVR"},
                            {.code = "KA05", .urun_ismi = "Sehpa"}});
}

// Compared as text, so key order counts, as does the ".0" that the measures carry and the counts
// do not. The array must stay above the period string, which is joined from its elements during
// initialization.
inline const std::string three_day_daily_rows[] = {
    R"({"tarih":"20.02.2024","gun":"Salı","siparis":2,"adet":3,"sunta":1.75,"delik":4.0,"pvc":3.5,"paketSayisi":3.0})",
    R"({"tarih":"28.02.2024","gun":"Çarşamba","siparis":2,"adet":5,"sunta":2.0,"delik":6.0,"pvc":3.5,"paketSayisi":4.0})",
    R"({"tarih":"01.03.2024","gun":"Cuma","siparis":2,"adet":4,"sunta":1.25,"delik":4.0,"pvc":2.5,"paketSayisi":2.0})",
};

// The month period of the three days with the product workbook.
inline const std::string three_day_month_period =
    R"({"key":"1A","baslik":"Ay","tarihAraligi":"31.01.2024 - 01.03.2024","toplamGun":3,"toplamSiparis":6,)"
    R"("toplamAdet":12,"toplamSunta":5.0,"toplamDelik":14.0,"toplamPvc":9.5,"toplamPaketSayisi":9.0,)"
    R"("urunCesidi":4,"ilceSayisi":4,"gunluk":[)" + three_day_daily_rows[0] + "," + three_day_daily_rows[1] + "," +
    three_day_daily_rows[2] +
    R"(],"urunler":[{"ad":"TSA12BTG Tv Ünitesi","adet":5},{"ad":"KA05 Sehpa","adet":1},{"ad":"MS40 Masa","adet":1},)"
    R"({"ad":"TVR15AG Ünite TVR","adet":1}],)"
    R"("ilceler":[{"ad":"Beşiktaş","adet":4},{"ad":"Kadıköy","adet":4},{"ad":"kadıköy","adet":3},)"
    R"({"ad":"Üsküdar","adet":1}],)"
    R"("urunDagilimi":[{"ad":"TSA12","adet":5},{"ad":"KA05","adet":1},{"ad":"TVR15","adet":1}],)"
    R"("varyantlar":[{"ad":"Beyaz - Traverten - Gold","adet":5},{"ad":"Antrasit - Gold","adet":1}],)"
    R"("paket1Urunler":[{"ad":"KA05 Sehpa","adet":1},{"ad":"MS40 Masa","adet":1}],)"
    R"("paket2Urunler":[{"ad":"TSA12BTG Tv Ünitesi","adet":2}],)"
    R"("paket3Urunler":[{"ad":"TVR15AG Ünite TVR","adet":1}],)"
    R"("tekPaketUrunler":[{"ad":"KA05 Sehpa","adet":1,"paket":1}],)"
    R"("govdePaketiUrunler":[{"ad":"TSA12BTG Tv Ünitesi","adet":2,"paket":4},{"ad":"TVR15AG Ünite TVR","adet":1,"paket":3}],)"
    R"("kapakPaketiUrunler":[{"ad":"TSA12BTG Tv Ünitesi","adet":2,"paket":4}],)"
    R"("tvrUstModulUrunler":[{"ad":"TVR15AG Ünite TVR","adet":1,"paket":3}],)"
    R"("aksesuarPaketiUrunler":[{"ad":"TSA12BTG Tv Ünitesi","adet":2,"paket":4}]})";

}  // namespace varduna::rapor::fixtures

// Test support: report records with every list present, filled only where a test says so.
import type { DailyRow, PeriodKey, ProductionReport, ReportPeriod } from "../native";

export function make_period(fields: Partial<ReportPeriod> = {}): ReportPeriod {
  return {
    key: "1G" as PeriodKey,
    baslik: "Gün",
    tarihAraligi: "17.12.2026",
    toplamGun: 0,
    toplamSiparis: 0,
    toplamAdet: 0,
    toplamSunta: 0,
    toplamDelik: 0,
    toplamPvc: 0,
    toplamPaketSayisi: 0,
    urunCesidi: 0,
    ilceSayisi: 0,
    gunluk: [],
    urunler: [],
    ilceler: [],
    urunDagilimi: [],
    varyantlar: [],
    paket1Urunler: [],
    paket2Urunler: [],
    paket3Urunler: [],
    tekPaketUrunler: [],
    govdePaketiUrunler: [],
    kapakPaketiUrunler: [],
    tvrUstModulUrunler: [],
    aksesuarPaketiUrunler: [],
    ...fields,
  };
}

export function make_row(tarih: string, adet: number, fields: Partial<DailyRow> = {}): DailyRow {
  return { tarih, gun: "Pazartesi", siparis: 1, adet, sunta: 1, delik: 1, pvc: 1, paketSayisi: 1, ...fields };
}

export function make_report(kaynakKlasor: string, periods: Partial<ReportPeriod>[] = [], referansTarih = "17.12.2026"): ProductionReport {
  const keys: Array<[PeriodKey, string]> = [
    ["1G", "Gün"],
    ["1H", "Hafta"],
    ["1A", "Ay"],
  ];
  return {
    kaynakKlasor,
    referansTarih,
    toplamDosya: 1,
    periodlar: keys.map(([key, baslik], i) => make_period({ key, baslik, ...periods[i] })),
  };
}

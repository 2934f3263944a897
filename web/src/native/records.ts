// Replies of the native commands, keyed exactly as the native side writes them.

export interface SlipResult {
  basarili: boolean;
  mesaj: string;
  cikan_dosya: string;
  gecmis_dosya: string;
  toplam_satir: number;
  eksik_kodlar: string[];
}

export interface ShipmentResult {
  basarili: boolean;
  mesaj: string;
  cikan_dosya: string;
  toplam_dosya: number;
  stdout: string;
}

export interface PrinterInfo {
  ad: string;
  surucu: string;
  durum: string;
}

export interface NameCount {
  ad: string;
  adet: number;
  paket?: number;
}

export interface DailyRow {
  tarih: string;
  gun: string;
  siparis: number;
  adet: number;
  sunta: number | null;
  delik: number | null;
  pvc: number | null;
  paketSayisi: number | null;
}

export type PeriodKey = "1G" | "1H" | "1A" | "OZEL";

export interface ReportPeriod {
  key: PeriodKey;
  baslik: string;
  tarihAraligi: string;
  toplamGun: number;
  toplamSiparis: number;
  toplamAdet: number;
  // Totals are finite in practice; the native side writes a non-finite value as null.
  toplamSunta: number | null;
  toplamDelik: number | null;
  toplamPvc: number | null;
  toplamPaketSayisi: number | null;
  urunCesidi: number;
  ilceSayisi: number;
  gunluk: DailyRow[];
  urunler: NameCount[];
  ilceler: NameCount[];
  urunDagilimi: NameCount[];
  varyantlar: NameCount[];
  paket1Urunler: NameCount[];
  paket2Urunler: NameCount[];
  paket3Urunler: NameCount[];
  tekPaketUrunler: NameCount[];
  govdePaketiUrunler: NameCount[];
  kapakPaketiUrunler: NameCount[];
  tvrUstModulUrunler: NameCount[];
  aksesuarPaketiUrunler: NameCount[];
}

export interface ProductionReport {
  kaynakKlasor: string;
  referansTarih: string;
  toplamDosya: number;
  // Always the day "1G", the week "1H" and the month "1A" periods, in this order.
  periodlar: ReportPeriod[];
}

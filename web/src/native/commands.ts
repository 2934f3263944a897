// One typed function per native command. Argument objects carry the command's own keys; an
// optional value the page lacks is sent as null, never left out.
import type { PrinterInfo, ProductionReport, ReportPeriod, ShipmentResult, SlipResult } from "./records";
import { invoke } from "./transport";

export const dosya_ac = (args: { dosya: string }) => invoke<null>("dosya_ac", args);

export const dosya_var_mi = (args: { dosya: string }) => invoke<boolean>("dosya_var_mi", args);

export const dosyayi_panoya_kopyala = (args: { dosya: string }) =>
  invoke<null>("dosyayi_panoya_kopyala", args);

export const uretim_fisi_olustur = (args: {
  kargoDosya: string;
  urunDosya: string;
  gecmisDizin: string | null;
}) => invoke<SlipResult>("uretim_fisi_olustur", args);

export const tevo_sevk_olustur = (args: { dosyalar: string[]; cikanDizin: string | null }) =>
  invoke<ShipmentResult>("tevo_sevk_olustur", args);

export const tevo_barkod_olustur_cmd = (args: { sevkDosya: string; cikanKlasor: string }) =>
  invoke<string>("tevo_barkod_olustur_cmd", args);

export const tevo_barkod_test_cmd = (args: { sevkDosya: string; cikanKlasor: string }) =>
  invoke<string>("tevo_barkod_test_cmd", args);

// Answers the path of the preview picture.
export const barkod_onizle_cmd = (args: { dosya: string }) => invoke<string>("barkod_onizle_cmd", args);

export const barkod_yazdir_cmd = (args: { yazici: string; dosya: string }) =>
  invoke<string>("barkod_yazdir_cmd", args);

export const yazici_listele_cmd = () => invoke<PrinterInfo[]>("yazici_listele_cmd", {});

export const yazici_durum_kontrol_cmd = (args: { yaziciAdi: string }) =>
  invoke<string>("yazici_durum_kontrol_cmd", args);

export const uretim_raporu_oku = (args: { urunBilgileri: string | null }) =>
  invoke<ProductionReport>("uretim_raporu_oku", args);

export const uretim_raporu_oku_klasor = (args: { kaynakKlasor: string; urunBilgileri: string | null }) =>
  invoke<ProductionReport>("uretim_raporu_oku_klasor", args);

export const tevo_raporu_oku_klasor_cmd = (args: { kaynakKlasor: string; urunBilgileri: string | null }) =>
  invoke<ProductionReport>("tevo_raporu_oku_klasor_cmd", args);

export const uretim_raporu_oku_tarih = (args: { tarih: string; urunBilgileri: string | null }) =>
  invoke<ReportPeriod>("uretim_raporu_oku_tarih", args);

export const uretim_raporu_oku_tarih_araligi = (args: {
  baslangicTarih: string;
  bitisTarih: string;
  urunBilgileri: string | null;
}) => invoke<ReportPeriod>("uretim_raporu_oku_tarih_araligi", args);

export const uretim_raporu_oku_tarih_araligi_klasor = (args: {
  baslangicTarih: string;
  bitisTarih: string;
  kaynakKlasor: string;
  urunBilgileri: string | null;
}) => invoke<ReportPeriod>("uretim_raporu_oku_tarih_araligi_klasor", args);

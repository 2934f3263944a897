// The reply of the last slip production.
import { CircleCheck, TriangleAlert } from "lucide-react";
import type { SlipResult } from "../native";
import { path_file_name } from "../shared/paths";
import { SlipFile } from "./SlipFile";

interface Props {
  result: SlipResult;
  on_open: (path: string) => void;
  on_reveal: (path: string) => void;
}

export function ResultCard({ result, on_open, on_reveal }: Props) {
  if (result.toplam_satir === 0) {
    return (
      <section aria-label="Sonuç" className="mono-panel overflow-hidden">
        <header className="flex items-center gap-3 bg-amber-500 px-5 py-4 text-white">
          <TriangleAlert aria-hidden className="size-6 shrink-0" />
          <h2 className="text-lg font-semibold">{result.mesaj}</h2>
        </header>
      </section>
    );
  }
  const eksik = result.eksik_kodlar;
  return (
    <section aria-label="Sonuç" className="mono-panel overflow-hidden">
      <header className="flex items-start gap-3 bg-emerald-600 px-5 py-4 text-white">
        <CircleCheck aria-hidden className="mt-0.5 size-6 shrink-0" />
        <div>
          <h2 className="text-lg font-semibold">{result.mesaj}</h2>
          <p className="text-sm text-emerald-50">
            {result.toplam_satir} sipariş işlendi. Lazer, Delik, Paketleme, Aksesuar ve CAK sayfaları hazırlandı.
          </p>
        </div>
      </header>
      <div className="flex flex-col gap-3 p-5">
        <h3 className="text-sm font-semibold tracking-wide text-neutral-500 uppercase">
          Oluşturulan dosyalar
        </h3>
        <div className="mono-surface flex flex-wrap items-center gap-3 rounded-xl border border-neutral-200 p-4">
          <SlipFile path={result.cikan_dosya} on_open={on_open} on_reveal={on_reveal} prominent />
        </div>
        <div className="mono-muted-surface rounded-xl border border-neutral-200 p-4">
          <p className="truncate font-semibold">{path_file_name(result.gecmis_dosya)}</p>
          <p className="text-sm text-neutral-600">Geçmiş klasörüne yedek kopya kaydedildi.</p>
        </div>
        {eksik.length > 0 ? (
          <div className="rounded-xl border border-amber-300 bg-amber-50 p-4 text-amber-950 dark:border-amber-800 dark:bg-amber-950/40 dark:text-amber-100">
            <h4 className="font-semibold">Eksik ürün kodları ({eksik.length})</h4>
            <p className="mt-1 text-sm">
              Bu kodlar Excel'de "???" olarak işaretlendi. urun_bilgileri.xlsx dosyasına ekleyip tekrar çalıştırın.
            </p>
            <ul aria-label="Eksik ürün kodları" className="mt-3 flex flex-wrap gap-2">
              {eksik.map((kod, i) => (
                <li
                  key={i}
                  className="rounded-md border border-amber-300 bg-[#ffffff] px-2 py-0.5 font-mono text-sm dark:border-amber-700 dark:bg-amber-900/50 dark:text-amber-50"
                >
                  {kod}
                </li>
              ))}
            </ul>
          </div>
        ) : (
          <div className="mono-status-success flex items-center gap-2 rounded-xl border border-emerald-300 p-4 text-emerald-800">
            <CircleCheck aria-hidden className="size-5 shrink-0 text-emerald-600" />
            <p className="text-sm font-medium">Tüm ürün kodları başarıyla eşleştirildi.</p>
          </div>
        )}
      </div>
    </section>
  );
}

// The report screen behind the three report tabs: loads the production and the customer report
// and shows one period of the report that belongs to the active tab.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ChevronLeft, ChevronRight, LoaderCircle, RefreshCw } from "lucide-react";
import {
  open_dialog,
  tevo_raporu_oku_klasor_cmd,
  uretim_raporu_oku,
  uretim_raporu_oku_klasor,
  uretim_raporu_oku_tarih_araligi,
  uretim_raporu_oku_tarih_araligi_klasor,
  type PeriodKey,
  type ProductionReport,
  type ReportPeriod,
} from "../native";
import type { ReportTab } from "../app/AppRoot";
import { ActionButton } from "../shared/ActionButton";
import { describe_error } from "../shared/describe_error";
import { use_drop_zone } from "../shared/drop_zone";
import { ErrorBox } from "../shared/ErrorBox";
import { is_excel_path } from "../shared/paths";
import { use_sliding_indicator } from "../shared/sliding_indicator";
import { read_stored, storage_keys, write_stored } from "../shared/storage";
import { DistributionChart, ChartPanel, TopProductsChart, TrendChart, VariantChart } from "./charts";
import { PackageDistributionDialog, ShowAllDialog } from "./dialogs";
import {
  add_days,
  add_months,
  first_of_month,
  format_tr_number,
  iso_date,
  parse_period_range,
  parse_tr_date,
  range_length_days,
} from "./format";
import { merge_reports, type ListKey } from "./merge";
import { StatCard } from "./StatCard";
import { use_document_theme } from "./theme";


export const period_tab_labels: ReadonlyArray<{ key: PeriodKey; text: string; title: string }> = [
  { key: "1G", text: "1G", title: "Gün" },
  { key: "1H", text: "1H", title: "Hafta" },
  { key: "1A", text: "1A", title: "Ay" },
  { key: "OZEL", text: "Özel", title: "Tarih" },
];

const section_names: Record<ReportTab, string> = {
  uretim: "Üretim Raporu",
  tevo: "TEVO Raporu",
  toplam: "Toplam Rapor",
};

const failure_text = (title: string, error: unknown) => {
  console.error(title, error);
  return `${title}\n${describe_error(error)}`;
};

// The two settings without a console line of their own: a failed write leaves the value in memory.
function store_quietly(key: typeof storage_keys.report_product_workbook | typeof storage_keys.tevo_folder, value: string) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // the screen works on with the value in memory
  }
}

const store_production_folder = (folder: string) =>
  write_stored(storage_keys.report_history_folder, folder, "Rapor geçmiş klasörü kaydedilemedi");

// The range command, over the production folder when one is set.
function read_range(start: string, end: string, folder: string, workbook: string) {
  const urunBilgileri = workbook === "" ? null : workbook;
  return folder === ""
    ? uretim_raporu_oku_tarih_araligi({ baslangicTarih: start, bitisTarih: end, urunBilgileri })
    : uretim_raporu_oku_tarih_araligi_klasor({ baslangicTarih: start, bitisTarih: end, kaynakKlasor: folder, urunBilgileri });
}

const chosen_path = (picked: string | string[] | null) => (Array.isArray(picked) ? (picked[0] ?? null) : picked);

export function ReportPage({ tab }: { tab: ReportTab }) {
  const theme = use_document_theme();
  const [production, set_production] = useState<ProductionReport | null>(null);
  const [tevo, set_tevo] = useState<ProductionReport | null>(null);
  const [period_key, set_period_key] = useState<PeriodKey>("1G");
  const [loading, set_loading] = useState(false);
  const [error, set_error] = useState("");
  const [production_folder, set_production_folder] = useState(() => read_stored(storage_keys.report_history_folder));
  const [product_workbook, set_product_workbook] = useState(() => read_stored(storage_keys.report_product_workbook));
  const [tevo_folder, set_tevo_folder] = useState(() => read_stored(storage_keys.tevo_folder));
  const [custom_start, set_custom_start] = useState("");
  const [custom_end, set_custom_end] = useState("");
  const [custom_period, set_custom_period] = useState<ReportPeriod | null>(null);
  const [custom_loading, set_custom_loading] = useState(false);
  const [navigated, set_navigated] = useState<ReportPeriod | null>(null);
  const [navigating, set_navigating] = useState(false);
  const [list_dialog, set_list_dialog] = useState<ListKey | null>(null);
  const [searches, set_searches] = useState<Record<ListKey, string>>({ urunler: "", urunDagilimi: "", varyantlar: "" });
  const [packages_open, set_packages_open] = useState(false);
  const panel_ref = useRef<HTMLDivElement | null>(null);

  const load_production_report = useCallback(async (folder: string, workbook: string) => {
    set_loading(true);
    set_error("");
    const urunBilgileri = workbook === "" ? null : workbook;
    try {
      const report =
        folder === ""
          ? await uretim_raporu_oku({ urunBilgileri })
          : await uretim_raporu_oku_klasor({ kaynakKlasor: folder, urunBilgileri });
      set_production(report);
      if (folder === "") {
        set_production_folder(report.kaynakKlasor);
        store_production_folder(report.kaynakKlasor);
      }
      const reference = parse_tr_date(report.referansTarih);
      if (reference !== null) {
        set_custom_start((start) => (start === "" ? iso_date(first_of_month(reference)) : start));
        set_custom_end((end) => (end === "" ? iso_date(reference) : end));
      }
      set_period_key((key) => (key !== "OZEL" && !report.periodlar.some((p) => p.key === key) ? "1G" : key));
    } catch (failure) {
      set_error(failure_text("Üretim raporu okunamadı", failure));
    } finally {
      set_loading(false);
    }
  }, []);

  const load_tevo_report = useCallback(async (folder: string, workbook: string) => {
    set_loading(true);
    set_error("");
    try {
      const report = await tevo_raporu_oku_klasor_cmd({
        kaynakKlasor: folder,
        urunBilgileri: workbook === "" ? null : workbook,
      });
      set_tevo(report);
      set_tevo_folder(report.kaynakKlasor);
      store_quietly(storage_keys.tevo_folder, report.kaynakKlasor);
    } catch (failure) {
      set_error(failure_text("TEVO raporu okunamadı", failure));
    } finally {
      set_loading(false);
    }
  }, []);

  // The latest values for the actions that run outside a render (dialogs, drops, refresh).
  const settings = useRef({ production_folder, product_workbook, tevo_folder, production });
  settings.current = { production_folder, product_workbook, tevo_folder, production };

  const refresh = useCallback(() => {
    const { production_folder, product_workbook, tevo_folder } = settings.current;
    void load_production_report(production_folder, product_workbook);
    if (tevo_folder !== "") void load_tevo_report(tevo_folder, product_workbook);
  }, [load_production_report, load_tevo_report]);

  useEffect(refresh, [refresh]);

  const choose_production_folder = (folder: string) => {
    set_production_folder(folder);
    store_production_folder(folder);
    set_custom_period(null);
    void load_production_report(folder, settings.current.product_workbook);
  };

  const choose_product_workbook = (workbook: string) => {
    set_product_workbook(workbook);
    store_quietly(storage_keys.report_product_workbook, workbook);
    void load_production_report(settings.current.production_folder, workbook);
  };

  const choose_tevo_folder = (folder: string) => {
    set_tevo_folder(folder);
    store_quietly(storage_keys.tevo_folder, folder);
    void load_tevo_report(folder, settings.current.product_workbook);
  };

  const pick = async (title: string, options: Parameters<typeof open_dialog>[0], on_path: (path: string) => void) => {
    try {
      const path = chosen_path(await open_dialog(options));
      if (path !== null) on_path(path);
    } catch (failure) {
      set_error(failure_text(title, failure));
    }
  };

  const pick_production_folder = () => {
    const start = settings.current.production_folder || settings.current.production?.kaynakKlasor || "";
    void pick(
      "Geçmiş klasörü seçilemedi",
      { title: "Geçmiş klasörü seç", directory: true, multiple: false, ...(start ? { defaultPath: start } : {}) },
      choose_production_folder,
    );
  };

  const pick_product_workbook = () => {
    const start = settings.current.product_workbook;
    void pick(
      "Ürün bilgileri seçilemedi",
      {
        title: "Ürün bilgileri dosyasını seç",
        multiple: false,
        filters: [{ name: "Excel", extensions: ["xlsx", "xlsm"] }],
        ...(start ? { defaultPath: start } : {}),
      },
      choose_product_workbook,
    );
  };

  const pick_tevo_folder = () => {
    const start = settings.current.tevo_folder;
    void pick(
      "TEVO klasörü seçilemedi",
      { title: "TEVO klasörü seç", directory: true, multiple: false, ...(start ? { defaultPath: start } : {}) },
      choose_tevo_folder,
    );
  };

  // The custom range: only the newest read is applied and ends the custom loading.
  const custom_read = useRef(0);
  useEffect(() => {
    if (period_key !== "OZEL" || custom_start === "" || custom_end === "") return;
    const read = ++custom_read.current;
    set_custom_loading(true);
    set_error("");
    read_range(custom_start, custom_end, production_folder, product_workbook).then(
      (period) => {
        if (read !== custom_read.current) return;
        set_custom_period(period);
        set_custom_loading(false);
      },
      (failure: unknown) => {
        if (read !== custom_read.current) return;
        set_error(failure_text("Özel tarih raporu okunamadı", failure));
        set_custom_loading(false);
      },
    );
  }, [period_key, custom_start, custom_end, production_folder, product_workbook]);

  const report = useMemo(() => {
    if (tab === "uretim") return production;
    if (tab === "tevo") return tevo;
    if (production && tevo) return merge_reports(production, tevo);
    return production ?? tevo;
  }, [tab, production, tevo]);

  let period: ReportPeriod | null;
  if (period_key === "OZEL") period = custom_period;
  else period = navigated ?? report?.periodlar.find((p) => p.key === period_key) ?? report?.periodlar[0] ?? null;

  const choose_period_tab = (key: PeriodKey) => {
    set_period_key(key);
    set_navigated(null);
  };

  const shift_period = async (direction: -1 | 1) => {
    const range = period ? parse_period_range(period.tarihAraligi) : null;
    if (range === null) return;
    const key = period_key;
    const move = (date: Date) => {
      if (key === "1G") return add_days(date, direction);
      if (key === "1H") return add_days(date, 7 * direction);
      if (key === "1A") return add_months(date, direction);
      return add_days(date, range_length_days(range) * direction);
    };
    const [start, end] = [iso_date(move(range.start)), iso_date(move(range.end))];
    if (key === "OZEL") {
      set_custom_start(start);
      set_custom_end(end);
      set_navigated(null);
      return;
    }
    set_navigating(true);
    set_error("");
    try {
      const reply = await read_range(start, end, settings.current.production_folder, settings.current.product_workbook);
      const title = period_tab_labels.find((label) => label.key === key)!.title;
      set_navigated({ ...reply, key, baslik: title });
    } catch (failure) {
      set_error(failure_text("Dönem gezintisi başarısız", failure));
    } finally {
      set_navigating(false);
    }
  };

  const on_drop = (paths: string[]) => {
    const path = paths[0];
    if (path === undefined) return;
    if (tab === "uretim") {
      if (is_excel_path(path)) choose_product_workbook(path);
      else choose_production_folder(path);
    } else if (tab === "tevo") {
      if (is_excel_path(path)) {
        set_error("TEVO sekmesine yalnızca klasör bırakabilirsiniz. Excel dosyası için Üretim sekmesine geçin.");
      } else {
        choose_tevo_folder(path);
      }
    }
  };
  const drag_over = use_drop_zone(panel_ref, on_drop, { enabled: tab !== "toplam", listen_key: tab });

  const open_list = (list: ListKey) => {
    set_searches((all) => ({ ...all, [list]: "" }));
    set_list_dialog(list);
  };

  const button = "mono-secondary-button rounded-xl px-3 py-2 text-sm font-medium disabled:opacity-50";
  const production_folder_button = (text: string) => (
    <ActionButton
      aria-label="Geçmiş üretim raporu klasörü seç"
      title="Geçmiş üretim raporu klasörü seç"
      disabled={loading}
      onClick={pick_production_folder}
      className={button}
    >
      {text}
    </ActionButton>
  );
  const tevo_folder_button = (text: string) => (
    <ActionButton
      aria-label="TEVO raporu klasörü seç"
      title="TEVO raporu klasörü seç"
      disabled={loading}
      onClick={pick_tevo_folder}
      className={button}
    >
      {text}
    </ActionButton>
  );

  return (
    <section
      aria-label={section_names[tab]}
      data-screen="rapor"
      data-report-tab={tab}
      className="tab-animate mx-auto flex max-w-[72rem] flex-col gap-5 px-6"
    >
      <div
        ref={panel_ref}
        data-drop-zone=""
        className={`mono-panel relative flex flex-col gap-4 p-4 ${drag_over ? "outline-2 outline-offset-2 outline-emerald-500" : ""}`}
      >
        <div className="flex flex-wrap items-center justify-between gap-3">
          <PeriodTabBar active={period_key} on_choose={choose_period_tab} />
          <div className="flex flex-wrap items-center gap-2">
            {tab === "uretim" && (
              <>
                {production_folder_button("Geçmiş Klasörü Seç")}
                <ActionButton
                  aria-label="Ürün bilgileri dosyası seç"
                  title="Ürün bilgileri dosyası seç"
                  disabled={loading}
                  onClick={pick_product_workbook}
                  className={button}
                >
                  {product_workbook === "" ? "Ürün Bilgileri Seç" : "Ürün B. Seçildi"}
                </ActionButton>
              </>
            )}
            {tab === "tevo" && tevo_folder_button("TEVO Klasörü Seç")}
            {tab === "toplam" && (
              <>
                {production_folder_button("Üretim Klasörü")}
                {tevo_folder_button("TEVO Klasörü")}
              </>
            )}
            <ActionButton
              aria-label="Rapor verilerini yenile"
              title="Rapor verilerini yenile"
              disabled={loading}
              onClick={refresh}
              className={`${button} flex items-center gap-2`}
            >
              <RefreshCw aria-hidden className={`size-4 ${loading ? "animate-spin" : ""}`} />
              Yenile
            </ActionButton>
          </div>
        </div>

        {period_key === "OZEL" && (
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <label htmlFor="rapor-ozel-baslangic" className="text-neutral-500">
              Başlangıç
            </label>
            <input
              id="rapor-ozel-baslangic"
              type="date"
              aria-label="Rapor başlangıç tarihi"
              value={custom_start}
              onChange={(event) => set_custom_start(event.target.value)}
              className="mono-secondary-button rounded-lg px-2 py-1"
            />
            <label htmlFor="rapor-ozel-bitis" className="text-neutral-500">
              Bitiş
            </label>
            <input
              id="rapor-ozel-bitis"
              type="date"
              aria-label="Rapor bitiş tarihi"
              value={custom_end}
              onChange={(event) => set_custom_end(event.target.value)}
              className="mono-secondary-button rounded-lg px-2 py-1"
            />
            {custom_loading && <span className="text-neutral-500">Yükleniyor</span>}
          </div>
        )}

        {report && period && (
          <div className="flex flex-wrap items-center gap-3">
            <ActionButton
              aria-label="Önceki dönem"
              title="Önceki dönem"
              disabled={navigating}
              onClick={() => void shift_period(-1)}
              className="mono-secondary-button rounded-full p-1.5 disabled:opacity-50"
            >
              <ChevronLeft aria-hidden className="size-4" />
            </ActionButton>
            <span data-period-range="" className="mono-muted-surface rounded-full border border-neutral-200 px-3 py-1 text-sm font-medium">
              {period.tarihAraligi}
            </span>
            <ActionButton
              aria-label="Sonraki dönem"
              title="Sonraki dönem"
              disabled={navigating}
              onClick={() => void shift_period(1)}
              className="mono-secondary-button rounded-full p-1.5 disabled:opacity-50"
            >
              <ChevronRight aria-hidden className="size-4" />
            </ActionButton>
            {navigating && <LoaderCircle aria-label="Dönem yükleniyor" className="size-4 animate-spin text-neutral-500" />}
            <span data-source-folder="" className="ml-auto truncate text-xs text-neutral-500">
              {report.kaynakKlasor}
            </span>
          </div>
        )}

        {drag_over && (
          <div className="pointer-events-none absolute inset-0 flex items-center justify-center rounded-[18px] bg-emerald-50/80 text-sm font-semibold text-emerald-700 dark:bg-emerald-950/80 dark:text-emerald-300">
            Dosyayı buraya bırakın
          </div>
        )}
      </div>

      <ErrorBox text={error} />

      {period && (
        <div key={period.key} className="tab-animate flex flex-col gap-5">
          <StatCards period={period} on_packages={() => set_packages_open(true)} />
          <div className="grid gap-5 lg:grid-cols-[1.35fr_0.95fr]">
            <ChartPanel title="Üretim Trendi">
              <TrendChart period={period} theme={theme} />
            </ChartPanel>
            <ChartPanel
              title="Ürün Dağılımı"
              action={{
                label: "Ürün dağılımının tümünü incele",
                disabled: period.urunDagilimi.length === 0,
                on_click: () => open_list("urunDagilimi"),
              }}
            >
              <DistributionChart period={period} theme={theme} />
            </ChartPanel>
          </div>
          <div className="grid gap-5 lg:grid-cols-2">
            <ChartPanel
              title="En Çok Satılan Ürünler"
              action={{
                label: "En çok satılan ürünlerin tümünü incele",
                disabled: period.urunler.length === 0,
                on_click: () => open_list("urunler"),
              }}
            >
              <TopProductsChart period={period} theme={theme} />
            </ChartPanel>
            <ChartPanel
              title="Varyant Dağılımı"
              action={{
                label: "Varyant dağılımının tümünü incele",
                disabled: period.varyantlar.length === 0,
                on_click: () => open_list("varyantlar"),
              }}
            >
              <VariantChart period={period} theme={theme} />
            </ChartPanel>
          </div>
        </div>
      )}

      {period && list_dialog && (
        <ShowAllDialog
          period={period}
          list={list_dialog}
          search={searches[list_dialog]}
          on_search={(text) => set_searches((all) => ({ ...all, [list_dialog]: text }))}
          on_close={() => set_list_dialog(null)}
        />
      )}
      {period && packages_open && (
        <PackageDistributionDialog period={period} theme={theme} on_close={() => set_packages_open(false)} />
      )}
    </section>
  );
}

function PeriodTabBar({ active, on_choose }: { active: PeriodKey; on_choose: (key: PeriodKey) => void }) {
  const { bar_ref, button_ref, rect } = use_sliding_indicator(active);
  return (
    <div ref={bar_ref} className="mono-muted-surface relative flex w-fit items-center gap-1 rounded-2xl border border-neutral-200 p-1">
      {rect && (
        <span
          aria-hidden
          data-period-pill=""
          className="sliding-tab-pill absolute rounded-xl bg-emerald-600"
          style={{ left: rect.left, top: rect.top, width: rect.width, height: rect.height }}
        />
      )}
      {period_tab_labels.map(({ key, text, title }) => (
        <PeriodTabButton
          key={key}
          text={text}
          title={title}
          active={key === active}
          on_click={() => on_choose(key)}
          button_ref={button_ref(key)}
        />
      ))}
    </div>
  );
}

function PeriodTabButton({
  text,
  title,
  active,
  on_click,
  button_ref,
}: {
  text: string;
  title: string;
  active: boolean;
  on_click: () => void;
  button_ref: (element: HTMLElement | null) => void;
}) {
  return (
    <button
      ref={button_ref}
      type="button"
      aria-pressed={active}
      aria-label={`${title} raporunu göster`}
      title={title}
      onClick={on_click}
      className={`relative z-10 flex items-baseline gap-1.5 rounded-xl px-3 py-1.5 text-sm font-semibold transition-colors ${
        active ? "text-white" : "text-neutral-600 hover:text-neutral-900"
      }`}
    >
      {text}
      <span className={`text-[11px] font-normal ${active ? "text-white/70" : "text-neutral-600"}`}>{title}</span>
    </button>
  );
}

function StatCards({ period, on_packages }: { period: ReportPeriod; on_packages: () => void }) {
  const days = period.toplamGun;
  const per_day = (value: number, decimals: number) =>
    days > 1 ? `${format_tr_number(value / days, decimals)} / gün` : undefined;
  const top = period.urunler[0];
  const sunta = period.toplamSunta ?? 0;
  const delik = period.toplamDelik ?? 0;
  const pvc = period.toplamPvc ?? 0;
  const packages = period.toplamPaketSayisi ?? 0;
  return (
    <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4 xl:grid-cols-7">
      <StatCard
        label="Adet"
        value={format_tr_number(period.toplamAdet)}
        detail={`${format_tr_number(period.toplamSiparis)} sipariş`}
        per_day={per_day(period.toplamAdet, 1)}
      />
      <StatCard label="Gün" value={format_tr_number(days)} />
      <StatCard label="Sunta" value={format_tr_number(sunta, 2)} detail="adet" per_day={per_day(sunta, 2)} />
      <StatCard label="Delik" value={format_tr_number(delik, 1)} detail="adet" per_day={per_day(delik, 1)} />
      <StatCard label="PVC" value={format_tr_number(pvc, 1)} detail="m" per_day={per_day(pvc, 1)} />
      <StatCard
        label="Paket Sayısı"
        value={format_tr_number(packages)}
        detail="paket"
        per_day={per_day(packages, 1)}
        on_action={on_packages}
      />
      <StatCard
        label="En Çok Satan"
        value={top?.ad ?? "-"}
        detail={top ? `${format_tr_number(top.adet)} adet` : undefined}
        per_day={top ? per_day(top.adet, 1) : undefined}
      />
    </div>
  );
}

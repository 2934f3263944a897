// The detail dialogs of a period: a whole ranked list with a search field, and the package groups.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import type { ReportPeriod } from "../native";
import { use_focus_trap } from "../shared/focus_trap";
import { use_sliding_indicator } from "../shared/sliding_indicator";
import type { Theme } from "./colours";
import { format_tr_number } from "./format";
import { filter_entries, group_entries, group_summary, package_groups, type ListKey, type PackageGroupKey } from "./merge";

export const list_dialogs: Record<
  ListKey,
  { title: string; word: string; placeholder: string; search_label: string }
> = {
  urunler: {
    title: "En Çok Satılan Ürünler",
    word: "ürün",
    placeholder: "Kod veya ürün ismi ara",
    search_label: "Ürün kodu veya ürün ismi ara",
  },
  urunDagilimi: { title: "Ürün Dağılımı", word: "ürün tipi", placeholder: "Ürün tipi ara", search_label: "Ürün tipi ara" },
  varyantlar: { title: "Varyant Dağılımı", word: "varyant", placeholder: "Varyant ara", search_label: "Varyant ara" },
};

// While a dialog is open the page behind it does not scroll.
function use_body_scroll_lock() {
  useEffect(() => {
    const before = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = before;
    };
  }, []);
}

// Drawn into the body: the screen's fading sections would otherwise hold the fixed overlay below
// the sticky header and inside their own box. The panel rises in without scaling, so the package
// tab pill is measured true while it moves.
function Overlay({ title, layer, on_close, children }: { title: string; layer: string; on_close: () => void; children: ReactNode }) {
  use_body_scroll_lock();
  const dialog = useRef<HTMLDivElement>(null);
  use_focus_trap(dialog, on_close);
  return createPortal(
    <div
      data-dialog-overlay=""
      className={`fixed inset-0 ${layer} flex items-center justify-center bg-black/45 p-4`}
      onClick={(event) => {
        if (event.target === event.currentTarget) on_close();
      }}
    >
      <div
        ref={dialog}
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="tab-animate flex max-h-[88vh] w-full max-w-[48rem] flex-col overflow-hidden rounded-2xl bg-white shadow-2xl outline-none"
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}

function CloseButton({ on_close }: { on_close: () => void }) {
  return (
    <button
      type="button"
      aria-label="Kapat"
      onClick={on_close}
      className="rounded-lg px-2 text-2xl leading-none text-neutral-500 hover:text-neutral-900"
    >
      ×
    </button>
  );
}

export function ShowAllDialog({
  period,
  list,
  search,
  on_search,
  on_close,
}: {
  period: ReportPeriod;
  list: ListKey;
  search: string;
  on_search: (text: string) => void;
  on_close: () => void;
}) {
  const { title, word, placeholder, search_label } = list_dialogs[list];
  const entries = period[list] ?? [];
  const shown = filter_entries(entries, search);
  return (
    <Overlay title={title} layer="z-40" on_close={on_close}>
      <div className="flex flex-col gap-3 border-b border-neutral-200 px-5 pt-5 pb-4">
        <div className="flex items-start justify-between gap-3">
          <div>
            <h2 className="text-xl font-bold">{title}</h2>
            <p className="text-sm text-neutral-500">
              {period.tarihAraligi} · {format_tr_number(entries.length)} {word}
            </p>
          </div>
          <CloseButton on_close={on_close} />
        </div>
        <input
          type="search"
          data-autofocus=""
          value={search}
          placeholder={placeholder}
          aria-label={search_label}
          onChange={(event) => on_search(event.target.value)}
          className="mono-secondary-button rounded-xl px-3 py-2 text-sm"
        />
      </div>
      <div className="flex-1 overflow-y-auto px-5 py-4">
        {shown.length === 0 ? (
          <div className="rounded-xl border border-dashed border-neutral-300 px-4 py-8 text-center text-sm text-neutral-500">
            Sonuç bulunamadı
          </div>
        ) : (
          <ol className="flex flex-col gap-1.5">
            {shown.map((entry, i) => (
              <li key={entry.ad} className="flex items-center gap-3 rounded-xl px-2 py-1.5">
                <span className="flex size-7 shrink-0 items-center justify-center rounded-lg border border-neutral-200 text-xs text-neutral-500">
                  {i + 1}
                </span>
                <span className="min-w-0 flex-1 truncate font-bold" title={entry.ad}>
                  {entry.ad}
                </span>
                <span className="shrink-0 rounded-full bg-[#171717] px-2.5 py-0.5 text-xs font-semibold text-[#ffffff]">
                  {format_tr_number(entry.adet)}
                </span>
              </li>
            ))}
          </ol>
        )}
      </div>
    </Overlay>
  );
}

export function PackageDistributionDialog({
  period,
  theme,
  on_close,
}: {
  period: ReportPeriod;
  theme: Theme;
  on_close: () => void;
}) {
  const [active, set_active] = useState<PackageGroupKey>("tek_paket");
  const { bar_ref, button_ref, rect } = use_sliding_indicator(active);
  const group = package_groups.find((g) => g.key === active)!;
  const entries = group_entries(period, group);
  const { orders, packages } = group_summary(period, group);
  const on_total = active === "toplam";
  const pill = on_total ? (theme === "dark" ? "bg-[#ffffff]" : "bg-[#262626]") : "bg-emerald-600";
  const tab_text = (key: PackageGroupKey) => {
    if (key !== active) return "text-neutral-500 hover:text-neutral-900";
    return key === "toplam" && theme === "dark" ? "text-[#171717]" : "text-[#ffffff]";
  };

  return (
    <Overlay title="Paket Dağılımı" layer="z-50" on_close={on_close}>
      <div className="flex flex-col gap-3 border-b border-neutral-200 px-5 pt-5 pb-4">
        <div className="flex items-start justify-between gap-3">
          <div>
            <h2 className="text-xl font-bold">Paket Dağılımı</h2>
            <p className="text-sm text-neutral-500">
              {period.tarihAraligi} · {format_tr_number(period.toplamPaketSayisi ?? 0)} toplam paket
            </p>
          </div>
          <CloseButton on_close={on_close} />
        </div>
        <div ref={bar_ref} className="relative flex w-fit flex-wrap items-center gap-1 rounded-2xl p-1">
          {rect && (
            <span
              aria-hidden
              data-package-pill=""
              className={`sliding-tab-pill absolute rounded-xl ${pill}`}
              style={{ left: rect.left, top: rect.top, width: rect.width, height: rect.height }}
            />
          )}
          {package_groups.map(({ key, text }) => (
            <span key={key} className="contents">
              {key === "toplam" && <span aria-hidden className="mx-1 h-5 w-px bg-neutral-300 dark:bg-[#3a3a40]" />}
              <button
                ref={button_ref(key)}
                type="button"
                aria-pressed={key === active}
                onClick={() => set_active(key)}
                className={`relative z-10 rounded-xl px-3 py-1.5 text-[13px] font-medium transition-colors ${tab_text(key)}`}
              >
                {text}
              </button>
            </span>
          ))}
        </div>
      </div>
      <div className="flex-1 overflow-y-auto px-5 py-4">
        <div className="mb-3 flex items-center justify-between gap-3">
          <h3 className="font-semibold">
            {group.text} ({entries.length} ürün)
          </h3>
          <span
            data-package-summary=""
            className="rounded-full border border-transparent bg-[#171717] px-3 py-1 text-xs font-semibold text-[#ffffff] dark:border-[#404040] dark:bg-[#262626]"
          >
            {orders} sipariş, {packages} paket
          </span>
        </div>
        {entries.length === 0 ? (
          <div className="rounded-xl border border-dashed border-neutral-300 px-4 py-8 text-center text-sm text-[#737373] dark:text-[#6b6e76]">
            Bu grupta ürün yok
          </div>
        ) : (
          <ul className="flex flex-col gap-1.5">
            {entries.map((entry) => (
              <li key={entry.ad} className="flex items-center gap-3 rounded-xl px-2 py-1.5">
                <span className="min-w-0 flex-1 truncate" title={entry.ad}>
                  {entry.ad}
                </span>
                <span className={`shrink-0 rounded-full px-2.5 py-0.5 text-xs font-semibold ${group.badge}`}>
                  {entry.adet} sipariş{entry.paket !== undefined ? `, ${entry.paket} paket` : ""}
                </span>
              </li>
            ))}
          </ul>
        )}
      </div>
    </Overlay>
  );
}

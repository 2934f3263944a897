// The "Toplam" report, built in the page from the production and the customer report, and the
// lists that the detail dialogs show.
import type { DailyRow, NameCount, ProductionReport, ReportPeriod } from "../native";
import { parse_tr_date, turkish_lower } from "./format";

// Stable sort by `adet`, largest first.
const by_count_descending = (list: NameCount[]) => [...list].sort((a, b) => b.adet - a.adet);

export function merge_name_counts(a: readonly NameCount[], b: readonly NameCount[]): NameCount[] {
  const gathered = new Map<string, NameCount>();
  for (const entry of a) {
    const known = gathered.get(entry.ad);
    if (known) {
      known.adet += entry.adet;
      if (entry.paket !== undefined) known.paket = (known.paket ?? 0) + entry.paket;
    } else {
      gathered.set(entry.ad, copy(entry));
    }
  }
  for (const entry of b) {
    const known = gathered.get(entry.ad);
    if (!known) {
      gathered.set(entry.ad, copy(entry));
      continue;
    }
    known.adet += entry.adet;
    if (entry.paket !== undefined) known.paket = (known.paket ?? 0) + entry.paket;
  }
  return by_count_descending([...gathered.values()]);
}

function copy({ ad, adet, paket }: NameCount): NameCount {
  return paket === undefined ? { ad, adet } : { ad, adet, paket };
}

const add = (x: number | null, y: number | null) => (x ?? 0) + (y ?? 0);

function merge_daily_rows(p: readonly DailyRow[], c: readonly DailyRow[]): DailyRow[] {
  const rows = new Map<string, DailyRow>();
  for (const row of [...p, ...c]) {
    const known = rows.get(row.tarih);
    if (!known) {
      rows.set(row.tarih, { ...row });
      continue;
    }
    known.siparis += row.siparis;
    known.adet += row.adet;
    known.sunta = add(known.sunta, row.sunta);
    known.delik = add(known.delik, row.delik);
    known.pvc = add(known.pvc, row.pvc);
    known.paketSayisi = add(known.paketSayisi, row.paketSayisi);
  }
  // Oldest first; a date that does not read stays after the others in gathering order.
  const time = (row: DailyRow) => parse_tr_date(row.tarih)?.getTime() ?? Number.POSITIVE_INFINITY;
  return [...rows.values()].sort((x, y) => {
    const [tx, ty] = [time(x), time(y)];
    return tx === ty ? 0 : tx < ty ? -1 : 1;
  });
}

const ranked_lists = [
  "urunler",
  "ilceler",
  "urunDagilimi",
  "varyantlar",
  "paket1Urunler",
  "paket2Urunler",
  "paket3Urunler",
  "tekPaketUrunler",
  "govdePaketiUrunler",
  "kapakPaketiUrunler",
  "tvrUstModulUrunler",
  "aksesuarPaketiUrunler",
] as const;

function merge_periods(p: ReportPeriod, c: ReportPeriod): ReportPeriod {
  const merged: ReportPeriod = {
    ...p,
    toplamSiparis: p.toplamSiparis + c.toplamSiparis,
    toplamAdet: p.toplamAdet + c.toplamAdet,
    toplamSunta: add(p.toplamSunta, c.toplamSunta),
    toplamDelik: add(p.toplamDelik, c.toplamDelik),
    toplamPvc: add(p.toplamPvc, c.toplamPvc),
    toplamPaketSayisi: add(p.toplamPaketSayisi, c.toplamPaketSayisi),
    gunluk: merge_daily_rows(p.gunluk ?? [], c.gunluk ?? []),
  };
  for (const list of ranked_lists) merged[list] = merge_name_counts(p[list] ?? [], c[list] ?? []);
  merged.urunCesidi = merged.urunler.length;
  return merged;
}

// Periods are paired by position; the customer report's extra periods are left out.
export function merge_reports(p: ProductionReport, c: ProductionReport): ProductionReport {
  return {
    ...p,
    kaynakKlasor: `${p.kaynakKlasor} + ${c.kaynakKlasor}`,
    toplamDosya: p.toplamDosya + c.toplamDosya,
    periodlar: p.periodlar.map((period, i) => {
      const partner = c.periodlar[i];
      return partner ? merge_periods(period, partner) : period;
    }),
  };
}

export type ListKey = "urunler" | "urunDagilimi" | "varyantlar";

// The entries whose name holds the trimmed search text, both in Turkish lower case.
export function filter_entries(list: readonly NameCount[], search: string): NameCount[] {
  const needle = turkish_lower(search.trim());
  return list.filter((entry) => turkish_lower(entry.ad).includes(needle));
}

export type PackageGroupKey =
  | "tek_paket"
  | "govde_paketi"
  | "kapak_paketi"
  | "tvr_ust_modul"
  | "aksesuar_paketi"
  | "toplam";

export interface PackageGroup {
  key: PackageGroupKey;
  text: string;
  list: (typeof ranked_lists)[number] | null;
  badge: string;
}

export const package_groups: readonly PackageGroup[] = [
  {
    key: "tek_paket",
    text: "Tek Paket",
    list: "tekPaketUrunler",
    badge: "bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-300",
  },
  {
    key: "govde_paketi",
    text: "Gövde Paketi",
    list: "govdePaketiUrunler",
    badge: "bg-sky-100 text-sky-800 dark:bg-sky-900/40 dark:text-sky-300",
  },
  {
    key: "kapak_paketi",
    text: "Kapak Paketi",
    list: "kapakPaketiUrunler",
    badge: "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-300",
  },
  {
    key: "tvr_ust_modul",
    text: "TVR Üst Modül",
    list: "tvrUstModulUrunler",
    badge: "bg-violet-100 text-violet-800 dark:bg-violet-900/40 dark:text-violet-300",
  },
  {
    key: "aksesuar_paketi",
    text: "Aksesuar Paketi",
    list: "aksesuarPaketiUrunler",
    badge: "bg-rose-100 text-rose-800 dark:bg-rose-900/40 dark:text-rose-300",
  },
  // Written with arbitrary values: the dark theme re-maps the named white and near-black utilities.
  { key: "toplam", text: "Toplam", list: null, badge: "bg-[#262626] text-[#ffffff] dark:bg-[#ffffff] dark:text-[#171717]" },
];

// A product counted once over the five groups: its largest order count and largest package count.
export function package_union(period: ReportPeriod): NameCount[] {
  const gathered = new Map<string, NameCount & { paket: number }>();
  for (const group of package_groups) {
    if (group.list === null) continue;
    for (const { ad, adet, paket } of period[group.list] ?? []) {
      const packages = paket ?? adet;
      const known = gathered.get(ad);
      if (known) {
        known.adet = Math.max(known.adet, adet);
        known.paket = Math.max(known.paket, packages);
      } else {
        gathered.set(ad, { ad, adet, paket: packages });
      }
    }
  }
  return by_count_descending([...gathered.values()]);
}

export function group_entries(period: ReportPeriod, group: PackageGroup): NameCount[] {
  return group.list === null ? package_union(period) : (period[group.list] ?? []);
}

// Orders and packages of the summary badge.
export function group_summary(period: ReportPeriod, group: PackageGroup): { orders: number; packages: number } {
  if (group.list === null) return { orders: period.toplamSiparis, packages: period.toplamPaketSayisi ?? 0 };
  const entries = period[group.list] ?? [];
  return {
    orders: entries.reduce((sum, e) => sum + e.adet, 0),
    packages: entries.reduce((sum, e) => sum + (e.paket ?? e.adet), 0),
  };
}

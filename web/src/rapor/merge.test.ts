import { describe, expect, test } from "vitest";
import { group_summary, merge_name_counts, merge_reports, package_groups, package_union } from "./merge";
import { make_period, make_report, make_row } from "./test_records";

describe("merge_name_counts", () => {
  test("adds counts by name and orders by count, equal counts in gathering order", () => {
    const merged = merge_name_counts(
      [
        { ad: "X", adet: 5 },
        { ad: "Y", adet: 3 },
      ],
      [
        { ad: "Y", adet: 4 },
        { ad: "Z", adet: 5 },
      ],
    );
    expect(merged).toEqual([
      { ad: "Y", adet: 7 },
      { ad: "X", adet: 5 },
      { ad: "Z", adet: 5 },
    ]);
  });

  test.each([
    ["both have packages", { paket: 4 }, { paket: 2 }, 6],
    ["only the first has packages", { paket: 4 }, {}, 4],
    ["only the second has packages", {}, { paket: 4 }, 4],
    ["neither has packages", {}, {}, undefined],
  ])("packages: %s", (_, a, b, paket) => {
    const [merged] = merge_name_counts([{ ad: "P", adet: 1, ...a }], [{ ad: "P", adet: 2, ...b }]);
    expect(merged).toEqual(paket === undefined ? { ad: "P", adet: 3 } : { ad: "P", adet: 3, paket });
  });

  test("leaves its inputs unchanged", () => {
    const a = [{ ad: "P", adet: 1, paket: 1 }];
    merge_name_counts(a, [{ ad: "P", adet: 2, paket: 2 }]);
    expect(a).toEqual([{ ad: "P", adet: 1, paket: 1 }]);
  });
});

describe("merge_reports", () => {
  const week = (rows: ReturnType<typeof make_row>[], fields = {}) =>
    make_report("P", [{}, { gunluk: rows, toplamAdet: 1, toplamSunta: 1.25, ...fields }, {}]);

  test("daily rows of both are gathered by date, summed where a date is in both, oldest first", () => {
    const production = make_report("C:\\uretim", [
      {},
      { gunluk: [make_row("27.02.2026", 10), make_row("02.03.2026", 20, { gun: "Pazartesi" })] },
    ]);
    const customer = make_report("C:\\tevo", [
      {},
      {
        gunluk: [
          make_row("01.03.2026", 5),
          make_row("02.03.2026", 7, { gun: "Salı", sunta: 0.5 }),
          make_row("02.03.2026", 1, { siparis: 2 }),
        ],
      },
    ]);
    const merged = merge_reports(production, customer);
    const rows = merged.periodlar[1]!.gunluk;
    expect(rows.map((r) => [r.tarih, r.adet])).toEqual([
      ["27.02.2026", 10],
      ["01.03.2026", 5],
      ["02.03.2026", 28],
    ]);
    expect(rows[2]).toMatchObject({ gun: "Pazartesi", siparis: 4, sunta: 2.5, paketSayisi: 3 });
    expect(merged.kaynakKlasor).toBe("C:\\uretim + C:\\tevo");
    // The production report itself is left as it was.
    expect(production.periodlar[1]!.gunluk[1]!.adet).toBe(20);
  });

  test("totals are summed unrounded; the period's own texts and day count stay the production's", () => {
    const p = week([], { toplamGun: 5, tarihAraligi: "A", toplamSunta: 0.1, toplamPaketSayisi: 2.5, toplamSiparis: 3 });
    const c = week([], { toplamGun: 2, tarihAraligi: "B", toplamSunta: 0.2, toplamPaketSayisi: 1, toplamSiparis: 4 });
    c.toplamDosya = 4;
    c.referansTarih = "01.01.2020";
    const merged = merge_reports(p, c);
    expect(merged.toplamDosya).toBe(5);
    expect(merged.referansTarih).toBe("17.12.2026");
    expect(merged.periodlar[1]).toMatchObject({
      key: "1H",
      tarihAraligi: "A",
      toplamGun: 5,
      toplamSiparis: 7,
      toplamAdet: 2,
      toplamSunta: 0.1 + 0.2,
      toplamPaketSayisi: 3.5,
    });
  });

  test("ranked lists are merged and the product count follows the merged products", () => {
    const p = make_report("P", [{ urunler: [{ ad: "A", adet: 2 }], urunCesidi: 1, tekPaketUrunler: [{ ad: "A", adet: 1, paket: 1 }] }]);
    const c = make_report("C", [{ urunler: [{ ad: "B", adet: 3 }], urunCesidi: 1, tekPaketUrunler: [{ ad: "A", adet: 2, paket: 2 }] }]);
    const period = merge_reports(p, c).periodlar[0]!;
    expect(period.urunler).toEqual([
      { ad: "B", adet: 3 },
      { ad: "A", adet: 2 },
    ]);
    expect(period.urunCesidi).toBe(2);
    expect(period.tekPaketUrunler).toEqual([{ ad: "A", adet: 3, paket: 3 }]);
  });

  test("periods pair by position: a production period without a partner stays, extra customer periods go", () => {
    const p = make_report("P", [{ toplamAdet: 1 }, { toplamAdet: 2 }, { toplamAdet: 3 }]);
    const c = make_report("C", [{ toplamAdet: 10 }]);
    c.periodlar = c.periodlar.slice(0, 1);
    expect(merge_reports(p, c).periodlar.map((x) => x.toplamAdet)).toEqual([11, 2, 3]);
    p.periodlar = p.periodlar.slice(0, 1);
    c.periodlar = [make_period({ toplamAdet: 1 }), make_period({ toplamAdet: 5 })];
    expect(merge_reports(p, c).periodlar.map((x) => x.toplamAdet)).toEqual([2]);
  });
});

describe("package groups", () => {
  const period = make_period({
    toplamSiparis: 9,
    toplamPaketSayisi: 12.5,
    tekPaketUrunler: [
      { ad: "Lara", adet: 3 },
      { ad: "Mira", adet: 1, paket: 1 },
    ],
    govdePaketiUrunler: [{ ad: "Lara", adet: 2, paket: 6 }],
    aksesuarPaketiUrunler: [{ ad: "Nil", adet: 4, paket: 4 }],
  });

  test("the union counts a product once, with its largest orders and largest packages", () => {
    expect(package_union(period)).toEqual([
      { ad: "Nil", adet: 4, paket: 4 },
      { ad: "Lara", adet: 3, paket: 6 },
      { ad: "Mira", adet: 1, paket: 1 },
    ]);
  });

  test("the summary: a group's own sums (orders where packages are absent), the period's totals for Toplam", () => {
    const [tek, govde, , , , toplam] = package_groups;
    expect(group_summary(period, tek!)).toEqual({ orders: 4, packages: 4 });
    expect(group_summary(period, govde!)).toEqual({ orders: 2, packages: 6 });
    expect(group_summary(period, toplam!)).toEqual({ orders: 9, packages: 12.5 });
  });
});

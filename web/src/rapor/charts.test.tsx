import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { DistributionChart, TopProductsChart, TrendChart, VariantChart } from "./charts";
import { make_period, make_row } from "./test_records";

// jsdom lays nothing out: every box is 480 x 288 here, so the charts draw.
beforeEach(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 480, 288));
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(480);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(288);
  vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(480);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(288);
});
afterEach(cleanup);

const tick_texts = (container: HTMLElement) =>
  [...container.querySelectorAll("text.recharts-cartesian-axis-tick-value")].map((t) =>
    [...t.querySelectorAll("tspan")].map((s) => s.textContent).join(" "),
  );

describe("bar charts", () => {
  test("variants: several colours are equal hard bands; the axis shows letters", () => {
    const period = make_period({
      varyantlar: [
        { ad: "Beyaz - Antrasit", adet: 5 },
        { ad: "Diğer", adet: 2 },
      ],
    });
    const { container } = render(<VariantChart period={period} theme="light" />);
    const stops = [...container.querySelectorAll("#varyant-BeyazAntrasit stop")].map((s) => [
      s.getAttribute("offset"),
      s.getAttribute("stop-color"),
    ]);
    expect(stops).toEqual([
      ["0", "hsl(40, 10%, 78%)"],
      ["0.5", "hsl(40, 10%, 78%)"],
      ["0.5", "hsl(0, 0%, 28%)"],
      ["1", "hsl(0, 0%, 28%)"],
    ]);
    expect(tick_texts(container)).toEqual(expect.arrayContaining(["BA", "?"]));
  });

  test("top products: the first eight, long names cut", () => {
    const urunler = Array.from({ length: 9 }, (_, i) => ({ ad: i === 0 ? "TSA15 Orta Sehpa Uzun" : `Urun ${i}`, adet: 20 - i }));
    const { container } = render(<TopProductsChart period={make_period({ urunler })} theme="dark" />);
    const names = tick_texts(container).filter((t) => !/^\d+$/.test(t));
    expect(names).toHaveLength(8);
    expect(names[0]!.replace(/ /g, "")).toBe("TSA15OrtaSehpaU...");
  });
});

describe("keyboard", () => {
  const filled = make_period({
    gunluk: [make_row("16.12.2026", 4), make_row("17.12.2026", 6)],
    urunDagilimi: [{ ad: "TV Stand", adet: 3 }, { ad: "Konsol", adet: 2 }],
    urunler: [{ ad: "TSA15", adet: 3 }],
    varyantlar: [{ ad: "Beyaz - Antrasit", adet: 3 }],
  });
  // The charts are pictures with no action: neither a chart nor its sample when empty is a Tab stop.
  test.each([
    ["Üretim Trendi", TrendChart],
    ["Ürün Dağılımı", DistributionChart],
    ["En Çok Satılan Ürünler", TopProductsChart],
    ["Varyant Dağılımı", VariantChart],
  ])("%s adds no Tab stop, with data or without", (_title, Chart) => {
    for (const period of [filled, make_period()]) {
      const { container, unmount } = render(<Chart period={period} theme="light" />);
      expect(container.querySelector("svg")).not.toBeNull();
      expect([...container.querySelectorAll("[tabindex]")].map((element) => element.getAttribute("tabindex"))).not.toContain("0");
      unmount();
    }
  });
});

import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { ProductionReport, ReportPeriod } from "../native";
import { install_fake_ipc, remove_fake_ipc, type IpcMessage } from "../native/fake_ipc";
import { keeps_focus } from "../shared/focus_check";
import { short_name } from "./charts";
import { ReportPage } from "./ReportPage";
import { make_period, make_report } from "./test_records";

type Reply = unknown | ((args: Record<string, unknown>) => unknown);

// Commands answer from this table; a missing entry answers null, a thrown text is a failure.
let replies: Record<string, Reply> = {};
let ipc: ReturnType<typeof install_fake_ipc>;
let next_event_id = 1;

function answer({ cmd, args }: IpcMessage): unknown {
  if (cmd === "plugin:event|listen") return next_event_id++;
  const reply = replies[cmd];
  return typeof reply === "function" ? (reply as (a: Record<string, unknown>) => unknown)(args) : (reply ?? null);
}

const fail = (text: string) => () => Promise.reject(text);

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const settle = () => act(async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
});

const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const args_of = (cmd: string) => ipc.of(cmd).map((call) => call.args);
const card = (label: string) => document.querySelector(`[data-stat-card="${label}"]`) as HTMLElement;
const error_box = () => screen.queryByRole("alert")?.querySelector("pre")?.textContent ?? null;

async function show(tab: "uretim" | "tevo" | "toplam" = "uretim") {
  const view = render(<ReportPage tab={tab} />);
  await settle();
  return view;
}

async function drop(paths: string[]) {
  await act(async () => {
    window.__varduna_event?.("varduna://drag-drop", { paths, position: { x: 0, y: 0 } });
  });
  await settle();
}

beforeEach(() => {
  localStorage.clear();
  replies = {};
  ipc = install_fake_ipc(answer);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  localStorage.clear();
});

describe("loading", () => {
  test("first start without stored folders reads the default folder, stores it and uses it from then on", async () => {
    replies.uretim_raporu_oku = make_report("C:\\Varduna\\gecmis");
    replies.uretim_raporu_oku_klasor = make_report("C:\\Varduna\\gecmis");
    await show();
    expect(args_of("uretim_raporu_oku")).toEqual([{ urunBilgileri: null }]);
    expect(localStorage.getItem("varduna.rapor.gecmisKlasor")).toBe("C:\\Varduna\\gecmis");
    expect(ipc.of("tevo_raporu_oku_klasor_cmd")).toHaveLength(0);
    click("Rapor verilerini yenile");
    await settle();
    expect(args_of("uretim_raporu_oku")).toHaveLength(1);
    expect(args_of("uretim_raporu_oku_klasor")).toEqual([{ kaynakKlasor: "C:\\Varduna\\gecmis", urunBilgileri: null }]);
  });

  test("with stored settings both reports load at once with the stored product workbook", async () => {
    localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim");
    localStorage.setItem("varduna.rapor.urunBilgileri", "D:\\urun.xlsx");
    localStorage.setItem("tevoKlasor", "D:\\tevo");
    const production = deferred<ProductionReport>();
    replies.uretim_raporu_oku_klasor = () => production.promise;
    replies.tevo_raporu_oku_klasor_cmd = make_report("D:\\tevo\\");
    await show("tevo");
    // The customer load is not held up by the production load.
    expect(args_of("tevo_raporu_oku_klasor_cmd")).toEqual([{ kaynakKlasor: "D:\\tevo", urunBilgileri: "D:\\urun.xlsx" }]);
    expect(args_of("uretim_raporu_oku_klasor")).toEqual([{ kaynakKlasor: "D:\\uretim", urunBilgileri: "D:\\urun.xlsx" }]);
    expect(localStorage.getItem("tevoKlasor")).toBe("D:\\tevo\\");
    expect(screen.getByText("D:\\tevo\\")).not.toBeNull();
    expect(screen.getByRole("button", { name: "TEVO raporu klasörü seç" }).textContent).toBe("TEVO Klasörü Seç");
    production.resolve(make_report("D:\\uretim"));
    await settle();
  });

  test("a failed load keeps the previous report and shows the title with the message", async () => {
    localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim");
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [{ toplamAdet: 42 }]);
    await show();
    expect(within(card("Adet")).getByText("42")).not.toBeNull();
    replies.uretim_raporu_oku_klasor = fail("Klasör bulunamadi: D:\\uretim");
    click("Rapor verilerini yenile");
    await settle();
    expect(error_box()).toBe("Üretim raporu okunamadı\nKlasör bulunamadi: D:\\uretim");
    expect(within(card("Adet")).getByText("42")).not.toBeNull();
    expect(console.error).toHaveBeenCalledWith("Üretim raporu okunamadı", "Klasör bulunamadi: D:\\uretim");
  });

  test("a period key the new report lacks falls back to the day", async () => {
    localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim");
    const report = make_report("D:\\uretim", [{ tarihAraligi: "gun" }, { tarihAraligi: "hafta" }]);
    replies.uretim_raporu_oku_klasor = report;
    await show();
    click("Hafta raporunu göster");
    expect(screen.getByText("hafta")).not.toBeNull();
    replies.uretim_raporu_oku_klasor = { ...report, periodlar: report.periodlar.filter((p) => p.key !== "1H") };
    click("Rapor verilerini yenile");
    await settle();
    expect(screen.getByRole("button", { name: "Gün raporunu göster" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByText("gun")).not.toBeNull();
  });
});

describe("custom range", () => {
  beforeEach(() => localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim"));
  const start_input = () => screen.getByLabelText("Rapor başlangıç tarihi") as HTMLInputElement;
  const end_input = () => screen.getByLabelText("Rapor bitiş tarihi") as HTMLInputElement;

  test("the reference date fills an empty range with its month so far; an entered range stays", async () => {
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [], "15.03.2026");
    replies.uretim_raporu_oku_tarih_araligi_klasor = (a: Record<string, unknown>) =>
      make_period({ key: "OZEL", tarihAraligi: `${String(a.baslangicTarih)} .. ${String(a.bitisTarih)}` });
    await show();
    click("Tarih raporunu göster");
    await settle();
    expect([start_input().value, end_input().value]).toEqual(["2026-03-01", "2026-03-15"]);
    expect(args_of("uretim_raporu_oku_tarih_araligi_klasor")).toEqual([
      { baslangicTarih: "2026-03-01", bitisTarih: "2026-03-15", kaynakKlasor: "D:\\uretim", urunBilgileri: null },
    ]);
    expect(screen.getByText("2026-03-01 .. 2026-03-15")).not.toBeNull();

    fireEvent.change(start_input(), { target: { value: "2026-02-10" } });
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [], "20.04.2026");
    click("Rapor verilerini yenile");
    await settle();
    expect([start_input().value, end_input().value]).toEqual(["2026-02-10", "2026-03-15"]);
  });

  test("only the newest custom read is shown; an older reply arriving late is dropped", async () => {
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [], "15.03.2026");
    const reads: Array<ReturnType<typeof deferred<ReportPeriod>>> = [];
    replies.uretim_raporu_oku_tarih_araligi_klasor = () => {
      reads.push(deferred<ReportPeriod>());
      return reads[reads.length - 1]!.promise;
    };
    await show();
    click("Tarih raporunu göster");
    await settle();
    fireEvent.change(start_input(), { target: { value: "2026-03-05" } });
    await settle();
    expect(reads).toHaveLength(2);
    expect(screen.getByText("Yükleniyor")).not.toBeNull();
    reads[1]!.resolve(make_period({ key: "OZEL", tarihAraligi: "yeni" }));
    await settle();
    expect(screen.queryByText("Yükleniyor")).toBeNull();
    reads[0]!.resolve(make_period({ key: "OZEL", tarihAraligi: "eski" }));
    await settle();
    expect(screen.getByText("yeni")).not.toBeNull();
    expect(screen.queryByText("eski")).toBeNull();
  });

  test("a failed custom read shows its title", async () => {
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [], "15.03.2026");
    replies.uretim_raporu_oku_tarih_araligi_klasor = fail("Gecersiz tarih");
    await show();
    click("Tarih raporunu göster");
    await settle();
    expect(error_box()).toBe("Özel tarih raporu okunamadı\nGecersiz tarih");
  });
});

describe("period steps", () => {
  const range_reply = (a: Record<string, unknown>) =>
    make_period({ key: "OZEL", baslik: "Özel", tarihAraligi: `${String(a.baslangicTarih)} / ${String(a.bitisTarih)}`, toplamAdet: 7 });
  const asked = () => args_of("uretim_raporu_oku_tarih_araligi_klasor").map((a) => [a.baslangicTarih, a.bitisTarih]);

  beforeEach(() => {
    localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim");
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [
      { tarihAraligi: "17.12.2026" },
      { tarihAraligi: "14.12.2026 - 17.12.2026" },
      { tarihAraligi: "01.03.2026 - 31.03.2026" },
    ]);
    replies.uretim_raporu_oku_tarih_araligi_klasor = range_reply;
  });

  test.each([
    ["Gün", "Sonraki dönem", ["2026-12-18", "2026-12-18"]],
    ["Hafta", "Önceki dönem", ["2026-12-07", "2026-12-10"]],
    ["Ay", "Sonraki dönem", ["2026-04-01", "2026-05-01"]],
    ["Ay", "Önceki dönem", ["2026-02-01", "2026-03-03"]],
  ])("%s, %s asks for %j", async (title, step, range) => {
    await show();
    click(`${title} raporunu göster`);
    click(step);
    await settle();
    expect(asked()).toEqual([range]);
    // Shown under the chosen key and its title until a period tab is chosen.
    expect(screen.getByText(`${range[0]} / ${range[1]}`)).not.toBeNull();
    expect(within(card("Adet")).getByText("7")).not.toBeNull();
    click(`${title} raporunu göster`);
    expect(screen.queryByText(`${range[0]} / ${range[1]}`)).toBeNull();
  });

  test("an Özel step moves the custom range by its length and the custom read follows", async () => {
    replies.uretim_raporu_oku_tarih_araligi_klasor = (a: Record<string, unknown>) =>
      make_period({ key: "OZEL", tarihAraligi: a.bitisTarih === "2026-03-10" ? "01.03.2026 - 10.03.2026" : "sonra" });
    await show();
    click("Tarih raporunu göster");
    fireEvent.change(screen.getByLabelText("Rapor başlangıç tarihi"), { target: { value: "2026-03-01" } });
    fireEvent.change(screen.getByLabelText("Rapor bitiş tarihi"), { target: { value: "2026-03-10" } });
    await settle();
    expect(screen.getByText("01.03.2026 - 10.03.2026")).not.toBeNull();
    click("Önceki dönem");
    await settle();
    expect((screen.getByLabelText("Rapor başlangıç tarihi") as HTMLInputElement).value).toBe("2026-02-19");
    expect((screen.getByLabelText("Rapor bitiş tarihi") as HTMLInputElement).value).toBe("2026-02-28");
    expect(asked().at(-1)).toEqual(["2026-02-19", "2026-02-28"]);
    expect(screen.getByText("sonra")).not.toBeNull();
  });

  test("on TEVO and on Toplam a step shows production figures, and the step survives a tab change", async () => {
    localStorage.setItem("tevoKlasor", "D:\\tevo");
    replies.tevo_raporu_oku_klasor_cmd = make_report("D:\\tevo", [{ tarihAraligi: "17.12.2026", toplamAdet: 99 }]);
    const view = await show("tevo");
    expect(within(card("Adet")).getByText("99")).not.toBeNull();
    click("Sonraki dönem");
    await settle();
    expect(asked()).toEqual([["2026-12-18", "2026-12-18"]]);
    expect(within(card("Adet")).getByText("7")).not.toBeNull();
    view.rerender(<ReportPage tab="toplam" />);
    expect(within(card("Adet")).getByText("7")).not.toBeNull();
  });

  test("on TEVO without a customer folder only the top panel shows, and a held step still shows below it", async () => {
    const view = await show("uretim");
    view.rerender(<ReportPage tab="tevo" />);
    expect(screen.getByRole("region", { name: "TEVO Raporu" })).not.toBeNull();
    expect(screen.getByRole("button", { name: "TEVO raporu klasörü seç" }).textContent).toBe("TEVO Klasörü Seç");
    expect(screen.queryByRole("button", { name: "Geçmiş üretim raporu klasörü seç" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Önceki dönem" })).toBeNull();
    expect(card("Adet")).toBeNull();
    view.rerender(<ReportPage tab="uretim" />);
    click("Sonraki dönem");
    await settle();
    view.rerender(<ReportPage tab="tevo" />);
    expect(within(card("Adet")).getByText("7")).not.toBeNull();
    expect(screen.queryByRole("button", { name: "Önceki dönem" })).toBeNull();
  });

  // Enter on a focused button is its click. A step's reply is the one day asked for.
  const one_day = (a: Record<string, unknown>) => make_period({ tarihAraligi: String(a.baslangicTarih).split("-").reverse().join(".") });
  test.each([
    // Two steps from 17.12.2026 go two days back (or on), not one.
    ["Önceki dönem", "uretim_raporu_oku_tarih_araligi_klasor", one_day, ["2026-12-16", "2026-12-15"]],
    ["Sonraki dönem", "uretim_raporu_oku_tarih_araligi_klasor", one_day, ["2026-12-18", "2026-12-19"]],
    ["Rapor verilerini yenile", "uretim_raporu_oku_klasor", () => make_report("D:\\uretim"), []],
  ])("%s from the keyboard keeps the focus while it works, ignores a second press, and works again once done", async (name, cmd, reply, days) => {
    const held: Array<() => void> = [];
    await show();
    replies[cmd] = (a: Record<string, unknown>) => new Promise((resolve) => held.push(() => resolve(reply(a))));
    const release = () => act(async () => held.shift()!());
    const target = screen.getByRole("button", { name }) as HTMLButtonElement;
    const press = () => act(async () => void fireEvent.click(target));
    const calls_before = ipc.of(cmd).length;
    target.focus();

    await press();
    expect(keeps_focus(target)).toBe(true);
    expect(target.getAttribute("aria-disabled")).toBe("true");
    await press();
    expect(ipc.of(cmd)).toHaveLength(calls_before + 1);
    await release();
    expect(keeps_focus(target)).toBe(true);
    expect(target.hasAttribute("aria-disabled")).toBe(false);

    await press();
    await release();
    expect(ipc.of(cmd)).toHaveLength(calls_before + 2);
    expect(keeps_focus(target)).toBe(true);
    expect(asked()).toEqual(days.map((day) => [day, day]));
  });

  test("a failed step shows its title", async () => {
    replies.uretim_raporu_oku_tarih_araligi_klasor = fail("Okunamadi");
    await show();
    click("Önceki dönem");
    await settle();
    expect(error_box()).toBe("Dönem gezintisi başarısız\nOkunamadi");
  });
});

describe("cards", () => {
  beforeEach(() => localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim"));
  const texts = (label: string) => [...card(label).querySelectorAll("div")].map((d) => d.textContent);

  test("per-day lines only over more than one day", async () => {
    const figures = {
      toplamAdet: 1234,
      toplamSiparis: 1001,
      toplamSunta: 10.5,
      toplamDelik: 7,
      toplamPvc: 3.3,
      toplamPaketSayisi: 45,
      urunler: [{ ad: "TSA Lara", adet: 9 }],
    };
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [
      { ...figures, toplamGun: 4 },
      { ...figures, toplamGun: 1 },
    ]);
    await show();
    expect(texts("Adet")).toEqual(["Adet", "1.234", "1.001 sipariş", "308,5 / gün"]);
    expect(texts("Gün")).toEqual(["Gün", "4"]);
    expect(texts("Sunta")).toEqual(["Sunta", "10,50", "adet", "2,63 / gün"]);
    expect(texts("Delik")).toEqual(["Delik", "7,0", "adet", "1,8 / gün"]);
    expect(texts("PVC")).toEqual(["PVC", "3,3", "m", "0,8 / gün"]);
    expect(texts("Paket Sayısı")).toEqual(["Paket Sayısı", "45", "paket", "11,3 / gün"]);
    expect(texts("En Çok Satan")).toEqual(["En Çok Satan", "TSA Lara", "9 adet", "2,3 / gün"]);
    click("Hafta raporunu göster");
    expect(texts("Adet")).toEqual(["Adet", "1.234", "1.001 sipariş"]);
  });

  test("a per-day figure rounds its decimal half away from zero", async () => {
    // 475.9 / 4 is held as 118.97499..., written 118.975; 5.8 / 4 as 1.4499..., written 1.45.
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [
      { toplamGun: 4, toplamSunta: 475.9, toplamPvc: 5.8 },
    ]);
    await show();
    expect(texts("Sunta")).toEqual(["Sunta", "475,90", "adet", "118,98 / gün"]);
    expect(texts("PVC")).toEqual(["PVC", "5,8", "m", "1,5 / gün"]);
  });

  test("an empty period shows zeros, a dash and the empty charts", async () => {
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim");
    await show();
    expect(texts("Adet")).toEqual(["Adet", "0", "0 sipariş"]);
    expect(texts("Sunta")).toEqual(["Sunta", "0,00", "adet"]);
    expect(texts("En Çok Satan")).toEqual(["En Çok Satan", "-"]);
    expect(screen.getAllByText("Henüz veri kaydedilmedi")).toHaveLength(4);
    for (const name of [
      "Ürün dağılımının tümünü incele",
      "En çok satılan ürünlerin tümünü incele",
      "Varyant dağılımının tümünü incele",
    ]) {
      expect((screen.getByRole("button", { name }) as HTMLButtonElement).disabled).toBe(true);
    }
  });

  test("a product name of 19 characters is cut to 18 and an ellipsis in the bar chart", () => {
    expect(short_name("ABCDEFGHIJKLMNOPQR")).toBe("ABCDEFGHIJKLMNOPQR");
    expect(short_name("ABCDEFGHIJKLMNOPQRS")).toBe("ABCDEFGHIJKLMNOPQR...");
  });
});

describe("choosing folders and workbooks", () => {
  beforeEach(() => {
    localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim");
    replies.uretim_raporu_oku_klasor = (a: Record<string, unknown>) => make_report(String(a.kaynakKlasor));
    replies.tevo_raporu_oku_klasor_cmd = (a: Record<string, unknown>) => make_report(String(a.kaynakKlasor));
  });

  test("the production folder dialog starts at the folder and loads the choice", async () => {
    replies["plugin:dialog|open"] = "E:\\yeni";
    await show();
    click("Geçmiş üretim raporu klasörü seç");
    await settle();
    expect(args_of("plugin:dialog|open")).toEqual([
      { options: { title: "Geçmiş klasörü seç", directory: true, multiple: false, defaultPath: "D:\\uretim" } },
    ]);
    expect(localStorage.getItem("varduna.rapor.gecmisKlasor")).toBe("E:\\yeni");
    expect(args_of("uretim_raporu_oku_klasor").at(-1)).toEqual({ kaynakKlasor: "E:\\yeni", urunBilgileri: null });
  });

  test("the product workbook dialog filters Excel files; a cancel changes nothing", async () => {
    replies["plugin:dialog|open"] = null;
    await show();
    click("Ürün bilgileri dosyası seç");
    await settle();
    expect(args_of("plugin:dialog|open")).toEqual([
      { options: { title: "Ürün bilgileri dosyasını seç", multiple: false, filters: [{ name: "Excel", extensions: ["xlsx", "xlsm"] }] } },
    ]);
    expect(args_of("uretim_raporu_oku_klasor")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Ürün bilgileri dosyası seç" }).textContent).toBe("Ürün Bilgileri Seç");
  });

  test.each([
    ["Geçmiş üretim raporu klasörü seç", "Geçmiş klasörü seçilemedi", "uretim"],
    ["Ürün bilgileri dosyası seç", "Ürün bilgileri seçilemedi", "uretim"],
    ["TEVO raporu klasörü seç", "TEVO klasörü seçilemedi", "tevo"],
  ] as const)("a failed dialog from %j shows %j", async (button, title, tab) => {
    replies["plugin:dialog|open"] = fail("dialog kapali");
    await show(tab);
    click(button);
    await settle();
    expect(error_box()).toBe(`${title}\ndialog kapali`);
  });

  test("drops on Üretim: an .xlsm becomes the product workbook, anything else the folder", async () => {
    await show();
    await drop(["E:\\Urun.XLSM", "E:\\ikinci"]);
    expect(screen.getByRole("button", { name: "Ürün bilgileri dosyası seç" }).textContent).toBe("Ürün B. Seçildi");
    expect(localStorage.getItem("varduna.rapor.urunBilgileri")).toBe("E:\\Urun.XLSM");
    expect(args_of("uretim_raporu_oku_klasor").at(-1)).toEqual({ kaynakKlasor: "D:\\uretim", urunBilgileri: "E:\\Urun.XLSM" });
    expect(ipc.of("tevo_raporu_oku_klasor_cmd")).toHaveLength(0);
    await drop(["E:\\klasor"]);
    expect(localStorage.getItem("varduna.rapor.gecmisKlasor")).toBe("E:\\klasor");
    expect(args_of("uretim_raporu_oku_klasor").at(-1)).toEqual({ kaynakKlasor: "E:\\klasor", urunBilgileri: "E:\\Urun.XLSM" });
  });

  test("drops on TEVO take folders only; on Toplam nothing listens", async () => {
    const view = await show("tevo");
    await drop(["E:\\sevk.xlsx"]);
    expect(error_box()).toBe("TEVO sekmesine yalnızca klasör bırakabilirsiniz. Excel dosyası için Üretim sekmesine geçin.");
    await drop(["E:\\tevo"]);
    expect(localStorage.getItem("tevoKlasor")).toBe("E:\\tevo");
    expect(args_of("tevo_raporu_oku_klasor_cmd")).toEqual([{ kaynakKlasor: "E:\\tevo", urunBilgileri: null }]);
    view.rerender(<ReportPage tab="toplam" />);
    await settle();
    const before = ipc.calls.length;
    await drop(["E:\\baska"]);
    expect(ipc.calls.slice(before).filter((c) => !c.cmd.startsWith("plugin:event"))).toEqual([]);
  });
});

describe("Toplam", () => {
  test("with only the customer report it is shown unchanged, its own folder in the navigation row", async () => {
    localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim");
    localStorage.setItem("tevoKlasor", "D:\\tevo");
    replies.uretim_raporu_oku_klasor = fail("yok");
    replies.tevo_raporu_oku_klasor_cmd = make_report("D:\\tevo", [{ toplamAdet: 5 }]);
    await show("toplam");
    expect(screen.getByText("D:\\tevo")).not.toBeNull();
    expect(within(card("Adet")).getByText("5")).not.toBeNull();
    expect(screen.getByRole("button", { name: "Geçmiş üretim raporu klasörü seç" }).textContent).toBe("Üretim Klasörü");
    expect(screen.getByRole("button", { name: "TEVO raporu klasörü seç" }).textContent).toBe("TEVO Klasörü");
  });

  test("with both it shows the sums and both folders", async () => {
    localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim");
    localStorage.setItem("tevoKlasor", "D:\\tevo");
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [{ toplamAdet: 3 }]);
    replies.tevo_raporu_oku_klasor_cmd = make_report("D:\\tevo", [{ toplamAdet: 5 }]);
    await show("toplam");
    expect(screen.getByText("D:\\uretim + D:\\tevo")).not.toBeNull();
    expect(within(card("Adet")).getByText("8")).not.toBeNull();
  });
});

describe("dialogs", () => {
  const period = {
    tarihAraligi: "01.12.2026 - 17.12.2026",
    toplamSiparis: 9,
    toplamPaketSayisi: 12.5,
    urunler: [
      { ad: "TSA Lara", adet: 1200 },
      { ad: "Konsol Mira", adet: 8 },
      { ad: "Lara tsa 2", adet: 3 },
    ],
    tekPaketUrunler: [{ ad: "Lara", adet: 3, paket: 3 }],
    govdePaketiUrunler: [{ ad: "Lara", adet: 2, paket: 6 }],
  };
  beforeEach(() => {
    localStorage.setItem("varduna.rapor.gecmisKlasor", "D:\\uretim");
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [period]);
  });
  const rows = () => [...screen.getByRole("dialog").querySelectorAll("li")].map((li) => li.textContent);

  test("the list dialog searches in Turkish lower case, numbers the hits from 1 and keeps the full count", async () => {
    await show();
    click("En çok satılan ürünlerin tümünü incele");
    const dialog = screen.getByRole("dialog", { name: "En Çok Satılan Ürünler" });
    expect(within(dialog).getByText("01.12.2026 - 17.12.2026 · 3 ürün")).not.toBeNull();
    const search = within(dialog).getByRole("searchbox", { name: "Ürün kodu veya ürün ismi ara" }) as HTMLInputElement;
    expect(document.activeElement).toBe(search);
    expect(search.placeholder).toBe("Kod veya ürün ismi ara");
    expect(rows()).toEqual(["1TSA Lara1.200", "2Konsol Mira8", "3Lara tsa 23"]);
    fireEvent.change(search, { target: { value: " TSA " } });
    expect(rows()).toEqual(["1TSA Lara1.200", "2Lara tsa 23"]);
    fireEvent.change(search, { target: { value: "yok" } });
    expect(within(dialog).getByText("Sonuç bulunamadı")).not.toBeNull();
    expect(document.body.style.overflow).toBe("hidden");

    fireEvent.click(dialog); // inside the panel: stays open
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fireEvent.click(document.querySelector("[data-dialog-overlay]")!);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.body.style.overflow).toBe("");

    click("En çok satılan ürünlerin tümünü incele");
    expect((screen.getByRole("searchbox") as HTMLInputElement).value).toBe("");
  });

  test.each([
    ["En çok satılan ürünlerin tümünü incele", "En Çok Satılan Ürünler", "Ürün kodu veya ürün ismi ara"],
    ["Ürün dağılımının tümünü incele", "Ürün Dağılımı", "Ürün tipi ara"],
    ["Varyant dağılımının tümünü incele", "Varyant Dağılımı", "Varyant ara"],
    [/Paket Sayısı/, "Paket Dağılımı", "Kapat"],
  ] as const)("%s: focus moves in, Tab stays inside, Escape closes and focus goes back", async (opener_name, title, first) => {
    replies.uretim_raporu_oku_klasor = make_report("D:\\uretim", [
      { ...period, urunDagilimi: [{ ad: "TV Stand", adet: 2 }], varyantlar: [{ ad: "Beyaz", adet: 2 }] },
    ]);
    await show();
    const opener = screen.getByRole("button", { name: opener_name });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole("dialog", { name: title });
    const start = document.activeElement as HTMLElement;
    expect(start).toBe(within(dialog).getAllByRole(first === "Kapat" ? "button" : "searchbox", { name: first })[0]);

    const controls = [...dialog.querySelectorAll<HTMLElement>("button, input")];
    const [head, tail] = [controls[0]!, controls.at(-1)!];
    tail.focus();
    fireEvent.keyDown(tail, { key: "Tab" });
    expect(document.activeElement).toBe(head);
    fireEvent.keyDown(head, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(tail);
    (document.activeElement as HTMLElement).blur(); // a click on the panel's background
    fireEvent.keyDown(document.body, { key: "Tab" });
    expect(dialog.contains(document.activeElement)).toBe(true);

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  // The key's own action is cancelled: Enter's would click the control that the opened dialog just
  // focused (its close button) and Space's would scroll the page.
  test.each([
    ["Enter", true],
    [" ", true],
    ["a", false],
  ])("key %j on the Paket Sayısı card opens the package dialog: %s (and then cancels the key's own action)", async (key, opens) => {
    await show();
    const opener = screen.getByRole("button", { name: /Paket Sayısı/ });
    opener.focus();
    expect(fireEvent.keyDown(opener, { key })).toBe(!opens);
    expect(screen.queryByRole("dialog", { name: "Paket Dağılımı" }) !== null).toBe(opens);
  });

  test("the package dialog opens on Tek Paket, and Toplam lists the union with the period's totals", async () => {
    await show();
    fireEvent.keyDown(screen.getByRole("button", { name: /Paket Sayısı/ }), { key: "Enter" });
    const dialog = screen.getByRole("dialog", { name: "Paket Dağılımı" });
    expect(within(dialog).getByText("01.12.2026 - 17.12.2026 · 13 toplam paket")).not.toBeNull();
    expect(within(dialog).getByRole("button", { name: "Tek Paket" }).getAttribute("aria-pressed")).toBe("true");
    expect(within(dialog).getByText("Tek Paket (1 ürün)")).not.toBeNull();
    expect(within(dialog).getByText("3 sipariş, 3 paket", { selector: "[data-package-summary]" })).not.toBeNull();
    fireEvent.click(within(dialog).getByRole("button", { name: "Kapak Paketi" }));
    expect(within(dialog).getByText("Bu grupta ürün yok")).not.toBeNull();
    expect(within(dialog).getByText("0 sipariş, 0 paket")).not.toBeNull();
    fireEvent.click(within(dialog).getByRole("button", { name: "Toplam" }));
    expect(within(dialog).getByText("Toplam (1 ürün)")).not.toBeNull();
    expect(within(dialog).getByText("9 sipariş, 12.5 paket")).not.toBeNull();
    expect(rows()).toEqual(["Lara3 sipariş, 6 paket"]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Kapat" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

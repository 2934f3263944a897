// The report screen in chromium against the native test server: slip workbooks written by the real
// slip command for three days, read back by the real report commands.
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { expect_contrast, luminance, painted_colour, settled, show_theme } from "./contrast";
import { E2eSession, e2e_ready, python, repo, server_program } from "./harness";

const invoke_program = join(resolve(server_program, ".."), "varduna-invoke");
const e2e = new E2eSession();

function invoke(now: string, command: string, args: unknown): void {
  const run = spawnSync(invoke_program, ["--now", now, command, JSON.stringify(args)], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${command} at ${now} failed: ${run.stdout}${run.stderr}`);
}

// Two supplier orders as the customer firm sends them: a heading row and one product row each.
function write_supplier_orders(paths: string[]): void {
  const code = `
import json, sys, openpyxl
heading = ["BRAND", "EAN", "CODE", "NAME", "COLOR", "DESC", "QTY", "UNIT", "PRICE", "CUR", "FEAT", "IMG", "BARKOD", "STOK", "PAKET"]
for i, path in enumerate(json.loads(sys.argv[1])):
    book = openpyxl.Workbook()
    book.active.append(heading)
    book.active.append(["Varduna", "86900000000%d" % i, "K-%d" % i, "Urun %d" % i, "Beyaz", "", "1", "adet", "100", "TRY", "", "", "BRK", "STK-%d" % i, "1"])
    book.save(path)
`;
  const run = spawnSync(python, ["-c", code, JSON.stringify(paths)], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(run.stderr);
}

describe.skipIf(!e2e_ready(invoke_program, python))("the report screen in chromium", () => {
  let folder = "";
  let history = "";
  let tevo = "";

  beforeAll(async () => {
    folder = e2e.make_folder("varduna-report-e2e-");
    history = join(folder, "gecmis");
    tevo = join(folder, "tevo");
    mkdirSync(history);
    mkdirSync(tevo);
    for (const name of ["kargo_listesi.xlsx", "urun_bilgileri.xlsx"]) {
      copyFileSync(join(repo, "examples", name), join(folder, name));
    }
    // One slip a day on three days of one week; each run also leaves its copy in the history folder.
    for (const day of ["2026-12-14", "2026-12-16", "2026-12-17"]) {
      invoke(`${day}T10:00:00`, "uretim_fisi_olustur", {
        kargoDosya: join(folder, "kargo_listesi.xlsx"),
        urunDosya: join(folder, "urun_bilgileri.xlsx"),
        gecmisDizin: history,
      });
    }
    // One shipment workbook of the customer firm, merged on the 16th by the real shipment command.
    const orders = [join(folder, "TedarikciSiparisi_1001.xlsx"), join(folder, "TedarikciSiparisi_1002.xlsx")];
    write_supplier_orders(orders);
    invoke("2026-12-16T09:00:00", "tevo_sevk_olustur", { dosyalar: orders, cikanDizin: tevo });
    await e2e.start({ host_script: { dialog: [history, product_workbook(), tevo] }, viewport: { width: 1400, height: 1000 } });
  });

  afterAll(() => e2e.stop());

  const product_workbook = () => join(folder, "urun_bilgileri.xlsx");
  const card = (page: Page, label: string) => page.locator(`[data-stat-card="${label}"]`);
  const alert_text = (page: Page) => page.getByRole("alert").locator("pre");
  const range_pill = (page: Page) => page.locator("[data-period-range]");

  test("history folder and product workbook, periods, steps, custom range, dialogs, then TEVO and Toplam", async () => {
    const { page, calls } = await e2e.open_page();
    await page.goto(e2e.base);
    await page.getByRole("button", { name: "Raporlar", exact: true }).click();

    // No stored folder: the default folder is asked for, and it does not exist on this machine.
    await expect.poll(() => alert_text(page).textContent()).toContain("Üretim raporu okunamadı\n");
    expect(calls.filter((c) => c.cmd === "uretim_raporu_oku")).toEqual([{ cmd: "uretim_raporu_oku", args: { urunBilgileri: null } }]);

    await page.getByRole("button", { name: "Geçmiş üretim raporu klasörü seç" }).click();
    await expect.poll(() => range_pill(page).textContent()).toBe("17.12.2026");
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("varduna.rapor.gecmisKlasor"))).toBe(history);
    expect(await card(page, "Adet").innerText()).toBe("ADET\n10\n7 sipariş");
    expect(await card(page, "Gün").innerText()).toBe("GÜN\n1");
    expect(await page.locator("[data-source-folder]").textContent()).toBe(history);

    // The product workbook: the package groups need it.
    const workbook_button = page.getByRole("button", { name: "Ürün bilgileri dosyası seç" });
    expect(await workbook_button.textContent()).toBe("Ürün Bilgileri Seç");
    await workbook_button.click();
    await expect.poll(() => workbook_button.textContent()).toBe("Ürün B. Seçildi");
    await expect.poll(() => workbook_button.isDisabled()).toBe(false);
    expect(calls.filter((c) => c.cmd === "uretim_raporu_oku_klasor").map((c) => c.args)).toEqual([
      { kaynakKlasor: history, urunBilgileri: null },
      { kaynakKlasor: history, urunBilgileri: product_workbook() },
    ]);

    await page.getByRole("button", { name: "Hafta raporunu göster" }).click();
    expect(await range_pill(page).textContent()).toBe("11.12.2026 - 17.12.2026");
    expect(await card(page, "Adet").innerText()).toBe("ADET\n30\n21 sipariş\n10,0 / gün");
    expect(await card(page, "Sunta").innerText()).toBe("SUNTA\n60,00\nadet\n20,00 / gün");
    expect(await card(page, "PVC").innerText()).toBe("PVC\n171,8\nm\n57,3 / gün");
    expect(await card(page, "En Çok Satan").innerText()).toBe("EN ÇOK SATAN\nDA12 Dolap\n9 adet\n3,0 / gün");
    // The bar chart cuts the 19-character name; the trend has one point per workbook.
    const bars = page.getByRole("region", { name: "En Çok Satılan Ürünler" });
    // Tick texts come in lines (tspans) when a name is wider than the axis.
    const tick_texts = (region: typeof bars) =>
      region
        .locator("text.recharts-cartesian-axis-tick-value")
        .evaluateAll((texts) => texts.map((t) => [...t.querySelectorAll("tspan")].map((s) => s.textContent).join(" ")));
    await expect.poll(() => tick_texts(bars)).toContain("MS40 Çalışma Masas...");
    // Bars in their product type's colour: DA is Dresuar, KA Konsol.
    await expect
      .poll(() => bars.locator(".recharts-bar-rectangle path").evaluateAll((paths) => paths.slice(0, 2).map((p) => p.getAttribute("fill"))))
      .toEqual(["hsl(75, 35%, 38%)", "hsl(350, 45%, 40%)"]);
    const trend = page.getByRole("region", { name: "Üretim Trendi" });
    const dates = async (region: typeof trend) => (await tick_texts(region)).filter((t) => t.includes("."));
    await expect.poll(() => dates(trend)).toEqual([
      "14.12.2026",
      "16.12.2026",
      "17.12.2026",
    ]);
    expect(await page.getByRole("region", { name: "Varyant Dağılımı" }).getByText("Henüz veri kaydedilmedi").count()).toBe(1);
    await settled(page); // the charts' entry animation (the donut labels come at its end)
    await expect_contrast(page, "Üretim report, a week");
    // Capitals with the Turkish rules: the dotted i keeps its dot.
    const label_of = (name: string) => card(page, name).locator(":scope > div").first();
    expect(await label_of("Delik").innerText()).toBe("DELİK");
    const label = label_of("Sunta");
    await label.evaluate((element) => (element.textContent = "çıktı"));
    expect(await label.innerText()).toBe("ÇIKTI");
    await label.evaluate((element) => (element.textContent = "Sunta"));
    // The band behind the bar under the pointer follows the dark theme.
    await show_theme(page, "dark");
    const first_bar = bars.locator(".recharts-bar-rectangle path").first();
    await first_bar.hover();
    const band = bars.locator(".recharts-tooltip-cursor");
    await band.waitFor();
    expect(luminance(await painted_colour(band, "fill"))).toBeLessThan(0.05);
    expect(luminance(await painted_colour(band, "stroke"))).toBeLessThan(0.05);
    await page.mouse.move(0, 0);
    await show_theme(page, "light");
    if (process.env.VARDUNA_E2E_REPORT_SCREENSHOT) {
      await page.screenshot({ path: process.env.VARDUNA_E2E_REPORT_SCREENSHOT, fullPage: true });
    }

    // A week back is an empty week; a week forward is this week again.
    await page.getByRole("button", { name: "Önceki dönem" }).click();
    await expect.poll(() => range_pill(page).textContent()).toBe("04.12.2026 - 10.12.2026");
    expect(await card(page, "Adet").innerText()).toBe("ADET\n0\n0 sipariş");
    await expect_contrast(page, "Üretim report, an empty week");
    await page.getByRole("button", { name: "Sonraki dönem" }).click();
    await expect.poll(() => card(page, "Adet").innerText()).toBe("ADET\n30\n21 sipariş\n10,0 / gün");
    const range_args = calls.filter((c) => c.cmd === "uretim_raporu_oku_tarih_araligi_klasor").map((c) => c.args);
    expect(range_args).toEqual([
      { baslangicTarih: "2026-12-04", bitisTarih: "2026-12-10", kaynakKlasor: history, urunBilgileri: product_workbook() },
      { baslangicTarih: "2026-12-11", bitisTarih: "2026-12-17", kaynakKlasor: history, urunBilgileri: product_workbook() },
    ]);

    // The top products, searched.
    await page.getByRole("button", { name: "En çok satılan ürünlerin tümünü incele" }).click();
    const list = page.getByRole("dialog", { name: "En Çok Satılan Ürünler" });
    expect(await list.getByText("11.12.2026 - 17.12.2026 · 7 ürün").count()).toBe(1);
    await page.keyboard.type("tsa");
    expect(await list.locator("li").allInnerTexts()).toEqual(["1\nTSA15 Orta Sehpa\n3"]);
    await expect_contrast(page, "the top products dialog", { within: '[role="dialog"]' });
    // From the keyboard: Tab goes round inside the dialog, Escape closes it, focus is back on the opener.
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press("Tab");
      expect(await list.evaluate((element) => element.contains(document.activeElement))).toBe(true);
    }
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);
    const opener = page.getByRole("button", { name: "En çok satılan ürünlerin tümünü incele" });
    expect(await opener.evaluate((element) => element === document.activeElement)).toBe(true);

    // The package card from the keyboard: Enter and Space open the dialog, which stays open (the key
    // does not also press its close button) and leaves the page where it was; Escape gives the focus
    // back to the card.
    const package_card = card(page, "Paket Sayısı");
    for (const key of ["Enter", "Space"]) {
      await package_card.focus();
      const scrolled = await page.evaluate(() => window.scrollY);
      await page.keyboard.press(key);
      await page.evaluate(() => new Promise(requestAnimationFrame));
      expect(await page.getByRole("dialog", { name: "Paket Dağılımı" }).count(), key).toBe(1);
      expect(await page.evaluate(() => window.scrollY), key).toBe(scrolled);
      await page.keyboard.press("Escape");
      expect(await page.getByRole("dialog").count(), key).toBe(0);
      expect(await package_card.evaluate((element) => element === document.activeElement), key).toBe(true);
    }

    // The package groups, and their union under "Toplam".
    await card(page, "Paket Sayısı").click();
    const packages = page.getByRole("dialog", { name: "Paket Dağılımı" });
    expect(await packages.getByText("11.12.2026 - 17.12.2026 · 36 toplam paket").count()).toBe(1);
    expect(await packages.getByText("Tek Paket (2 ürün)").count()).toBe(1);
    await expect_contrast(page, "the package dialog, Tek Paket", { within: '[role="dialog"]' });
    await packages.getByRole("button", { name: "Toplam", exact: true }).click();
    expect(await packages.locator("[data-package-summary]").textContent()).toBe("21 sipariş, 36 paket");
    // Every product once, in first-seen order among equal counts, with its largest package count.
    expect(await packages.locator("li").allInnerTexts()).toEqual([
      "MS40 Çalışma Masası\n3 sipariş, 3 paket",
      "TSA15 Orta Sehpa\n3 sipariş, 3 paket",
      "DA12 Dolap\n3 sipariş, 6 paket",
      "KA05 Kitaplık\n3 sipariş, 6 paket",
      "TDA12 TV Ünitesi\n3 sipariş, 6 paket",
      "TVR18 Gardırop\n3 sipariş, 9 paket",
    ]);
    await settled(page); // the pill's move
    await expect_contrast(page, "the package dialog, Toplam", { within: '[role="dialog"]' });
    await page.mouse.click(5, 5); // outside the panel
    expect(await page.getByRole("dialog").count()).toBe(0);

    // A custom range of this month so far, filled from the reference date.
    await page.getByRole("button", { name: "Tarih raporunu göster" }).click();
    expect(await page.getByLabel("Rapor başlangıç tarihi").inputValue()).toBe("2026-12-01");
    expect(await page.getByLabel("Rapor bitiş tarihi").inputValue()).toBe("2026-12-17");
    await expect.poll(() => range_pill(page).textContent()).toBe("01.12.2026 - 17.12.2026");
    expect(await card(page, "Gün").innerText()).toBe("GÜN\n3");
    await expect_contrast(page, "Üretim report, a custom range");

    // The customer tab: an .xlsx dropped on the panel is refused; the chosen folder is read.
    await page.getByRole("button", { name: "TEVO", exact: true }).click();
    await page.getByRole("region", { name: "TEVO Raporu" }).waitFor();
    const zone = (await page.locator("[data-drop-zone]").boundingBox())!;
    const position = { x: zone.x + zone.width / 2, y: zone.y + zone.height / 2 };
    await expect
      .poll(async () => {
        await e2e.emit("varduna://drag-drop", { paths: [join(folder, "kargo_listesi.xlsx")], position });
        return page.getByRole("alert").count();
      })
      .toBe(1);
    expect(await alert_text(page).textContent()).toBe(
      "TEVO sekmesine yalnızca klasör bırakabilirsiniz. Excel dosyası için Üretim sekmesine geçin.",
    );
    await page.getByRole("button", { name: "TEVO raporu klasörü seç" }).click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("tevoKlasor"))).toBe(tevo);
    await page.getByRole("button", { name: "Hafta raporunu göster" }).click();
    await expect.poll(() => range_pill(page).textContent()).toBe("10.12.2026 - 16.12.2026");
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await card(page, "Adet").innerText()).toBe("ADET\n2\n2 sipariş");
    expect(await page.locator("[data-source-folder]").textContent()).toBe(tevo);
    await expect_contrast(page, "TEVO report");
    await e2e.emit("varduna://drag-enter", { paths: [tevo], position });
    const overlay = page.getByText("Dosyayı buraya bırakın");
    await overlay.waitFor();
    await expect_contrast(page, "TEVO report, a folder dragged over it");
    await show_theme(page, "dark");
    expect(luminance(await painted_colour(overlay))).toBeLessThan(0.05);
    await show_theme(page, "light");
    await e2e.emit("varduna://drag-leave", {});

    // Toplam: both reports added up, the production week's dates and both folders.
    await page.getByRole("button", { name: "Toplam", exact: true }).click();
    await page.getByRole("region", { name: "Toplam Rapor" }).waitFor();
    expect(await range_pill(page).textContent()).toBe("11.12.2026 - 17.12.2026");
    expect(await card(page, "Adet").innerText()).toBe("ADET\n32\n23 sipariş\n10,7 / gün");
    expect(await page.locator("[data-source-folder]").textContent()).toBe(`${history} + ${tevo}`);
    await expect.poll(() => dates(page.getByRole("region", { name: "Üretim Trendi" }))).toEqual([
      "14.12.2026",
      "16.12.2026",
      "17.12.2026",
    ]);
    await expect_contrast(page, "Toplam report");
    await page.close();
  }, 180_000); // every view checked in both themes
});

// The production slip screen's main road in chromium against the native test server: the kargo
// list dropped onto its row, the product workbook and the history folder from scripted dialogs,
// the real slip command on copies of the example workbooks.
import { chmodSync, copyFileSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { contrast_ratio, expect_contrast, luminance, painted_colour, show_theme } from "./contrast";
import { E2eSession, e2e_ready, repo } from "./harness";

const e2e = new E2eSession();

describe.skipIf(!e2e_ready())("production slip screen in chromium", () => {
  const work = () => join(e2e.folder, "is");
  const history = () => join(e2e.folder, "gecmis");

  beforeAll(async () => {
    // The server's home is the temporary folder: the opener's path scope covers the files there.
    const home = e2e.make_folder("varduna-slip-e2e-");
    mkdirSync(work());
    copyFileSync(join(repo, "examples", "kargo_listesi.xlsx"), join(work(), "kargo_listesi.xlsx"));
    copyFileSync(join(repo, "examples", "urun_bilgileri.xlsx"), join(work(), "urun_bilgileri.xlsx"));
    // The clipboard step runs a PowerShell script; a stand-in that succeeds takes its place here.
    const bin = join(home, "bin");
    mkdirSync(bin);
    writeFileSync(join(bin, "powershell.exe"), "#!/bin/sh\nexit 0\n");
    chmodSync(join(bin, "powershell.exe"), 0o755);
    await e2e.start({
      host_script: { dialog: [join(work(), "urun_bilgileri.xlsx"), [history()]] },
      env: { HOME: home, PATH: `${bin}:${process.env.PATH ?? ""}` },
      viewport: { width: 1200, height: 1000 },
    });
  });

  afterAll(() => e2e.stop());

  test("drop the kargo list, choose the inputs, produce, copy, open and remember the slip", async () => {
    const { page } = await e2e.open_page();
    // The drop zone listens to the four drag events in turn, "drag-leave" last.
    const listening = page.waitForResponse(
      (r) => new URL(r.url()).pathname === "/ipc" && r.request().postData()?.includes('"varduna://drag-leave"') === true,
    );
    await page.goto(e2e.base);
    const inputs = page.getByRole("region", { name: "Girdiler" });
    await inputs.getByText("urun_bilgileri.xlsx konumu saklanır ve her üretim çıktısında kullanılır.").waitFor();
    await listening;

    await expect_contrast(page, "Üretim Çıktısı, empty");

    // Dragged over the kargo row: the row is highlighted, in both themes.
    const zone = await inputs.getByRole("button", { name: "Dosya Seç" }).boundingBox();
    const kargo = join(work(), "kargo_listesi.xlsx");
    await e2e.emit("varduna://drag-enter", { paths: [kargo], position: { x: zone!.x + 10, y: zone!.y + 10 } });
    const highlighted = page.locator("[data-drag-over]");
    await highlighted.waitFor();
    await expect_contrast(page, "Üretim Çıktısı, a file dragged over the kargo row");
    await show_theme(page, "dark");
    // The row's outline stands out from the dark panel as the dark outline does from the light one.
    const outline = await painted_colour(highlighted, "outlineColor");
    expect(contrast_ratio(outline, await painted_colour(inputs))).toBeGreaterThan(3);
    await show_theme(page, "light");
    await e2e.emit("varduna://drag-leave", {});

    // Dropped onto the kargo row, with a file that is no workbook beside it.
    const emitted = await e2e.emit("varduna://drag-drop", {
      paths: [join(work(), "notlar.txt"), kargo],
      position: { x: zone!.x + 10, y: zone!.y + 10 },
    });
    expect(emitted.ok).toBe(true);
    await inputs.getByText("kargo_listesi.xlsx").waitFor();

    await page.getByRole("button", { name: "Konum Seç" }).click();
    await inputs.getByText("urun_bilgileri.xlsx", { exact: true }).waitFor();
    // Under the pointer in the dark theme, a remove button turns a shade lighter, not near-white.
    await show_theme(page, "dark");
    const remove = inputs.getByRole("button", { name: "Seçili dosyayı kaldır" }).first();
    await remove.hover();
    expect(luminance(await painted_colour(remove))).toBeLessThan(0.05);
    await page.mouse.move(0, 0);
    await show_theme(page, "light");
    await page.getByRole("button", { name: "Geçmiş Klasör" }).click();
    await page.getByRole("status").getByText("Geçmiş klasörü seçildi").waitFor();

    await page.getByRole("button", { name: "Excel Oluştur" }).click();
    const card = page.getByRole("region", { name: "Sonuç" });
    await card.getByText("Oluşturulan dosyalar").waitFor();
    await page.getByRole("status").getByText("Dosya panoya kopyalandı").waitFor();
    expect(await page.locator(".mono-status-error").count(), e2e.server_output).toBe(0);
    expect(await card.textContent()).toMatch(/\d+ sipariş işlendi\. Lazer, Delik, Paketleme, Aksesuar ve CAK sayfaları hazırlandı\./);

    const slips = readdirSync(work()).filter((name) => /^uretim_\d{8}\.xlsx$/.test(name));
    expect(slips).toHaveLength(1);
    const output = join(work(), slips[0]!);
    expect(readdirSync(history())).toEqual(slips);
    await card.getByText(output, { exact: true }).waitFor();

    const history_panel = page.getByRole("region", { name: "Geçmiş çıktılar" });
    await history_panel.getByText("1 dosya").waitFor();
    const host_log = (await (await fetch(`${e2e.base}host-log`)).json()) as Array<Record<string, unknown>>;
    expect(host_log.filter((entry) => entry.call === "open_path")).toEqual([{ call: "open_path", path: output }]);
    expect(host_log.filter((entry) => entry.call === "dialog").map((entry) => entry.title)).toEqual([
      "urun_bilgileri.xlsx dosyasını seç",
      "Geçmiş yedek klasörü seç",
    ]);
    const stored = await page.evaluate(() => localStorage.getItem("varduna.uretimFisi.gecmisCiktilar"));
    expect(JSON.parse(stored!)[0].dosya).toBe(output);

    // The missing code of the example list, the card's capitals in Turkish, and every colour readable.
    expect(await card.getByRole("list", { name: "Eksik ürün kodları" }).innerText()).toBe("ZY99");
    expect(await card.getByRole("heading", { name: "Oluşturulan dosyalar" }).innerText()).toBe("OLUŞTURULAN DOSYALAR");
    await expect_contrast(page, "Üretim Çıktısı with a result");
    await show_theme(page, "dark");
    const missing = card.getByRole("list", { name: "Eksik ürün kodları" });
    expect(luminance(await painted_colour(missing.locator("xpath=..")))).toBeLessThan(0.05);
    expect(luminance(await painted_colour(missing.getByRole("listitem")))).toBeLessThan(0.05);
    await show_theme(page, "light");

    if (process.env.VARDUNA_SLIP_SCREENSHOT) await page.screenshot({ path: process.env.VARDUNA_SLIP_SCREENSHOT, fullPage: true });

    // A new start of the screen finds the stored product workbook again.
    await page.getByRole("button", { name: "TEVO Siparişleri" }).click();
    await page.getByRole("button", { name: "Üretim Çıktısı" }).click();
    await page.getByRole("region", { name: "Girdiler" }).getByText("urun_bilgileri.xlsx", { exact: true }).waitFor();
    await page.getByRole("region", { name: "Geçmiş çıktılar" }).getByText("1 dosya").waitFor();
    await page.close();
  });

  test("a failure at the bottom of a long history: the notice at the window's top right, the red box in view", async () => {
    const { page } = await e2e.open_page();
    await page.setViewportSize({ width: 1100, height: 720 });
    await page.goto(e2e.base);
    // Thirty slips kept on another disk, outside the folders that the page may open.
    const entries = Array.from({ length: 30 }, (_, i) => {
      const dosya = `/srv/Üretim çıktıları/Geçmiş yedekler/uretim_202612${String(30 - i).padStart(2, "0")}.xlsx`;
      return { id: `${1_800_000_000_000 - i}-${dosya}`, dosya, createdAt: new Date(Date.UTC(2026, 11, 30 - i, 9)).toISOString() };
    });
    await page.evaluate((list) => localStorage.setItem("varduna.uretimFisi.gecmisCiktilar", JSON.stringify(list)), entries);
    await page.reload();
    const history_panel = page.getByRole("region", { name: "Geçmiş çıktılar" });
    await history_panel.getByText("30 dosya").waitFor();
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.waitForFunction(() => window.scrollY > 0);

    await history_panel.getByRole("listitem").last().getByRole("button", { name: "Excel'de Aç" }).click();
    const notice = page.locator("[data-toast]");
    await notice.getByText("Excel dosyası açılamadı").waitFor();
    expect(await notice.textContent()).toContain(`Not allowed to open path ${entries[29]!.dosya}`);
    const box = (await notice.boundingBox())!;
    expect([box.x + box.width, box.y, box.width]).toEqual([1100 - 20, 20, 420]);

    // The red box is brought into view below the sticky header.
    const red_box = page.locator(".mono-status-error");
    await expect
      .poll(() =>
        red_box.evaluate((element) => {
          const header = document.querySelector("header")!.parentElement!.getBoundingClientRect();
          const rect = element.getBoundingClientRect();
          return rect.top >= header.bottom && rect.bottom <= window.innerHeight;
        }),
      )
      .toBe(true);
    expect(await page.evaluate(() => window.scrollY)).toBeGreaterThan(0);

    // The detail wraps between words; only a word wider than the notice may break inside.
    const split_words = await notice.locator("p").nth(1).evaluate((detail) => {
      const split: string[] = [];
      const walker = document.createTreeWalker(detail, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        for (const word of (node.textContent ?? "").matchAll(/\S+/g)) {
          const range = document.createRange();
          range.setStart(node, word.index);
          range.setEnd(node, word.index + word[0].length);
          const rects = [...range.getClientRects()];
          const width = rects.reduce((sum, rect) => sum + rect.width, 0);
          if (rects.length > 1 && width < detail.clientWidth - 1) split.push(word[0]);
        }
      }
      return split;
    });
    expect(split_words).toEqual([]);
    await expect_contrast(page, "Üretim Çıktısı with a failure notice");
    await page.close();
  });
});

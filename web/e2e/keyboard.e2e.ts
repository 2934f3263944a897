// The keyboard in chromium against the native test server: a button busy with its work keeps the
// focus, the theme options keep it, the printer list answers the keys of a list box, and the report
// charts add no Tab stops.
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { E2eSession, e2e_ready, repo, server_program } from "./harness";

const invoke_program = join(resolve(server_program, ".."), "varduna-invoke");
const fakes_bin = join(server_program, "..", "fakes", "bin");
const e2e = new E2eSession();

// What the page waits for comes within this bound, however busy the machine.
const patience = { timeout: 30_000 };

function invoke(now: string, command: string, args: unknown): void {
  const run = spawnSync(invoke_program, ["--now", now, command, JSON.stringify(args)], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${command} at ${now} failed: ${run.stdout}${run.stderr}`);
}

// The focused element's accessible name as the tests name it: its label, else its text.
const focused_name = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (element === null || element === document.body) return "(body)";
    return element.getAttribute("aria-label") ?? element.textContent ?? "";
  });

// "17.12.2026" moved by a number of days, in the same form.
function shift_day(text: string, days: number): string {
  const [day, month, year] = text.split(".").map(Number);
  const date = new Date(year!, month! - 1, day! + days);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(date.getDate())}.${two(date.getMonth() + 1)}.${date.getFullYear()}`;
}

describe.skipIf(!e2e_ready(invoke_program, join(fakes_bin, "powershell")))("the keyboard in chromium", () => {
  let history = "";
  let product_workbook = "";

  beforeAll(async () => {
    const folder = e2e.make_folder("varduna-keyboard-e2e-");
    history = join(folder, "gecmis");
    mkdirSync(history);
    for (const name of ["kargo_listesi.xlsx", "urun_bilgileri.xlsx"]) copyFileSync(join(repo, "examples", name), join(folder, name));
    product_workbook = join(folder, "urun_bilgileri.xlsx");
    for (const day of ["2026-12-16", "2026-12-17"]) {
      invoke(`${day}T10:00:00`, "uretim_fisi_olustur", {
        kargoDosya: join(folder, "kargo_listesi.xlsx"),
        urunDosya: product_workbook,
        gecmisDizin: history,
      });
    }
    // Every PowerShell call lists these printers.
    const answers = join(folder, "powershell-answers.json");
    const printers = [
      { Name: "Zebra ZD420", DriverName: "ZDesigner" },
      { Name: "Ofis Lazer", DriverName: "HP", WorkOffline: true },
      { Name: "Depo Etiket", DriverName: "ZDesigner" },
    ];
    writeFileSync(answers, JSON.stringify([{ stdout: JSON.stringify(printers) }]));
    await e2e.start({
      // The label workbook that the printer list test chooses (only its name is used there).
      host_script: { dialog: [[join(folder, "tevo_20261217.xlsx")]] },
      env: {
        PATH: `${fakes_bin}:${process.env.PATH ?? "/usr/bin:/bin"}`,
        VARDUNA_FAKE_LOG: join(folder, "powershell-calls.jsonl"),
        VARDUNA_FAKE_ANSWERS: answers,
      },
      viewport: { width: 1400, height: 1000 },
    });
  });

  afterAll(() => e2e.stop());

  async function open_reports(page: Page): Promise<void> {
    await page.goto(e2e.base);
    await page.evaluate(
      ([folder, workbook]) => {
        localStorage.setItem("varduna.rapor.gecmisKlasor", folder!);
        localStorage.setItem("varduna.rapor.urunBilgileri", workbook!);
      },
      [history, product_workbook],
    );
    await page.getByRole("button", { name: "Raporlar", exact: true }).click();
  }

  test("Enter twice on Önceki dönem steps back twice: the busy button keeps the focus", async () => {
    const { page } = await e2e.open_page();
    await open_reports(page);
    const pill = page.locator("[data-period-range]");
    await expect.poll(() => pill.textContent(), patience).toMatch(/^\d\d\.\d\d\.\d{4}$/);
    const first = (await pill.textContent())!;

    await page.getByRole("button", { name: "Önceki dönem" }).focus();
    for (const days of [-1, -2]) {
      await page.keyboard.press("Enter");
      await expect.poll(() => pill.textContent(), patience).toBe(shift_day(first, days));
      expect(await focused_name(page)).toBe("Önceki dönem");
    }
    await page.close();
  });

  test("the charts add no Tab stops: Tab goes from one chart's button to the next", async () => {
    const { page } = await e2e.open_page();
    await open_reports(page);
    await page.getByRole("button", { name: "Hafta raporunu göster" }).click();
    const distribution = page.getByRole("button", { name: "Ürün dağılımının tümünü incele" });
    await expect.poll(() => distribution.isEnabled(), patience).toBe(true);
    await page.locator(".recharts-pie").waitFor();
    const chart_stops = await page.evaluate(
      () => [...document.querySelectorAll<HTMLElement | SVGElement>(".recharts-wrapper, .recharts-wrapper *")].filter((e) => e.tabIndex >= 0).length,
    );
    expect(chart_stops).toBe(0);
    await distribution.focus();
    await page.keyboard.press("Tab");
    expect(await focused_name(page)).toBe("En çok satılan ürünlerin tümünü incele");
    await page.close();
  });

  test("the theme options keep the focus when chosen by keyboard; Tab goes on from there", async () => {
    const { page } = await e2e.open_page();
    await page.goto(e2e.base);
    await page.getByRole("button", { name: "Ayarlar", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Ayarlar" });
    await dialog.waitFor();
    const theme = () => page.evaluate(() => (document.documentElement.classList.contains("dark") ? "dark" : "light"));
    const outlined = () => page.evaluate(() => document.activeElement?.matches(":focus-visible") ?? false);

    await dialog.getByRole("button", { name: "Koyu" }).focus();
    await page.keyboard.press("Enter");
    await expect.poll(theme, patience).toBe("dark");
    expect(await focused_name(page)).toBe("Koyu");
    expect(await outlined()).toBe(true);
    await page.keyboard.press("Tab");
    expect(await focused_name(page)).toBe("Güncellemeleri denetle");
    // Back by Shift+Tab: "Koyu", now the active option, has left the Tab order.
    await page.keyboard.press("Shift+Tab");
    expect(await focused_name(page)).toBe("Açık");
    await page.keyboard.press("Space");
    await expect.poll(theme, patience).toBe("light");
    expect(await focused_name(page)).toBe("Açık");
    expect(await outlined()).toBe(true);
    await page.close();
  });

  test("the printer list: opens on the chosen printer, arrows move, Escape and Tab close it", async () => {
    const { page } = await e2e.open_page();
    await page.goto(e2e.base);
    await page.getByRole("button", { name: "TEVO Siparişleri" }).click();
    const picker = page.getByRole("button", { name: /^Yazıcı/ });
    const list = page.getByRole("listbox", { name: "Yazıcılar" });
    await expect.poll(() => picker.textContent(), patience).toContain("Zebra ZD420");
    // With a label workbook listed, the preview box follows the picker.
    await page.getByRole("button", { name: "Dosya Seç" }).nth(1).click();
    const preview = page.getByRole("button", { name: "Önizleme için tıklayın" });
    await preview.waitFor();

    await picker.focus();
    await page.keyboard.press("Enter");
    await list.waitFor();
    expect(await focused_name(page)).toContain("Zebra ZD420");
    for (const [key, printer] of [
      ["ArrowDown", "Ofis Lazer"],
      ["ArrowDown", "Depo Etiket"],
      ["ArrowDown", "Depo Etiket"],
      ["Home", "Zebra ZD420"],
      ["End", "Depo Etiket"],
      ["ArrowUp", "Ofis Lazer"],
    ] as const) {
      await page.keyboard.press(key);
      expect(await focused_name(page), key).toContain(printer);
    }
    await page.keyboard.press("Escape");
    expect(await list.count()).toBe(0);
    expect(await picker.evaluate((element) => element === document.activeElement)).toBe(true);

    // Tab out of the open list closes it, so that it does not cover the preview box it goes to.
    await page.keyboard.press("Enter");
    await list.waitFor();
    await page.keyboard.press("Tab");
    expect(await list.count()).toBe(0);
    expect(await preview.evaluate((element) => element === document.activeElement)).toBe(true);

    // Down and Enter choose the next printer; the focus is back on the picker.
    await picker.focus();
    await page.keyboard.press("Enter");
    await list.waitFor();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect.poll(() => picker.textContent(), patience).toContain("Ofis Lazer");
    expect(await list.count()).toBe(0);
    expect(await picker.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.close();
  });
});

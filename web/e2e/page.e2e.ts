// The built page in Debian's chromium against the native test server (build/varduna-test-server):
// real page, real shell core, real commands over loopback HTTP.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { E2eSession, e2e_ready, type IpcCall } from "./harness";

const e2e = new E2eSession();

describe.skipIf(!e2e_ready())("the page in chromium", () => {
  beforeAll(async () => {
    writeFileSync(join(e2e.make_folder("varduna-e2e-"), "var.txt"), "x");
    await e2e.start({ host_script: { dialog: [] }, viewport: { width: 1200, height: 800 } });
  });

  afterAll(() => e2e.stop());

  const app_ready_calls = (calls: IpcCall[]) =>
    calls.filter((c) => c.cmd === "plugin:event|emit" && c.args?.event === "app-ready");

  const pressed = (page: Page, name: string) =>
    page.getByRole("button", { name, exact: true }).getAttribute("aria-pressed");

  test("loads, announces app-ready once and navigates", async () => {
    const { page, calls } = await e2e.open_page();
    const ready = page.waitForResponse(
      (r) => new URL(r.url()).pathname === "/ipc" && r.request().postData()?.includes("app-ready") === true,
    );
    await page.goto(e2e.base);
    expect(await page.title()).toBe("Varduna Zovev");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("tr");
    const reply = await (await ready).json();
    expect(reply, e2e.server_output).toEqual({ ok: true, value: null });

    await page.getByRole("button", { name: "Raporlar", exact: true }).click();
    await page.getByRole("button", { name: "TEVO", exact: true }).click();
    expect(await pressed(page, "TEVO")).toBe("true");
    await page.getByRole("button", { name: "Çıktılar", exact: true }).click();
    expect(await pressed(page, "Üretim Çıktısı")).toBe("true");
    await page.getByRole("button", { name: "TEVO Siparişleri", exact: true }).click();
    await page.getByRole("button", { name: "Raporlar", exact: true }).click();
    expect(await pressed(page, "TEVO")).toBe("true");
    await page.getByRole("button", { name: "Çıktılar", exact: true }).click();
    expect(await pressed(page, "TEVO Siparişleri")).toBe("true");
    expect(await page.locator("[data-sliding-pill]").count()).toBe(2);

    // A second announcement would follow a new mount by two animation frames.
    await page.evaluate(() => new Promise((frames) => requestAnimationFrame(() => requestAnimationFrame(frames))));
    await page.evaluate(() => new Promise((frame) => requestAnimationFrame(frame)));
    expect(app_ready_calls(calls)).toHaveLength(1);
    await page.close();
  });

  test("layout: each pill covers its active button; only the report screen is held to 72 rem", async () => {
    const { page } = await e2e.open_page();
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.goto(e2e.base);
    const box = (selector: string) =>
      page.evaluate((s) => {
        const r = document.querySelector(s)!.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
      }, selector);
    const pill_and_button = (bar: number) =>
      page.evaluate((i) => {
        const nav = document.querySelectorAll("nav")[i]!;
        const rect = (e: Element) => {
          const r = e.getBoundingClientRect();
          return [r.left, r.top, r.width, r.height].map(Math.round);
        };
        return [rect(nav.querySelector("[data-sliding-pill]")!), rect(nav.querySelector('[aria-pressed="true"]')!)];
      }, bar);
    // Each pill ends its move over its bar's active button.
    const check_pills = async () => {
      for (const bar of [0, 1]) {
        const [, button] = await pill_and_button(bar);
        await expect.poll(async () => (await pill_and_button(bar))[0]).toEqual(button);
      }
    };

    await page.getByRole("button", { name: "TEVO Siparişleri", exact: true }).click();
    await check_pills();
    const [, , output_width] = await box("main > section");
    expect(output_width).toBeGreaterThan(72 * 16);

    await page.getByRole("button", { name: "Raporlar", exact: true }).click();
    await page.getByRole("button", { name: "Toplam", exact: true }).click();
    await check_pills();
    const [report_left, , report_width] = await box("main > section");
    const [header_left, , header_width] = await box("header > div");
    expect([report_left, report_width]).toEqual([header_left, header_width]);
    expect(report_width).toBe(72 * 16);
    await page.close();
  });

  test("answers native commands and refuses unknown ones", async () => {
    const { page } = await e2e.open_page();
    await page.goto(e2e.base);
    // The reply's JSON text, as the window gives it too.
    const call = (cmd: string, args: unknown) =>
      page.evaluate(
        async ([cmd, args]) => JSON.parse(await window.webkit!.messageHandlers!.ipc!.postMessage({ cmd: cmd as string, args })),
        [cmd, args] as const,
      );
    expect(await call("dosya_var_mi", { dosya: join(e2e.folder, "var.txt") })).toEqual({ ok: true, value: true });
    expect(await call("dosya_var_mi", { dosya: join(e2e.folder, "yok.txt") })).toEqual({ ok: true, value: false });
    expect(await call("dosya_var_mi ", { dosya: "x" })).toEqual({ ok: false, error: "Command dosya_var_mi  not found" });
    expect(await call("dosya_ac", { dosya: "/yok/a\u0000b.xlsx" })).toEqual({
      ok: false,
      error: "Acilacak dosya bulunamadi.\nDosya: /yok/a\u0000b.xlsx",
    });
    await page.close();
  });

  test("a stored dark theme is there from the first frame", async () => {
    const { page } = await e2e.open_page();
    await page.goto(e2e.base);
    await page.evaluate(() => localStorage.setItem("theme", "dark"));
    // The class must come from index.html's own early script, before the page's module runs.
    await page.route("**/assets/*.js", (route) => route.abort());
    await page.reload();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor)).toBe("rgb(18, 18, 20)");
    await page.unroute("**/assets/*.js");
    await page.evaluate(() => localStorage.removeItem("theme"));
    await page.reload();
    await page.getByRole("button", { name: "Raporlar", exact: true }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBe("light");
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor)).toBe("rgb(242, 240, 233)");
    if (process.env.VARDUNA_E2E_SCREENSHOT) await page.screenshot({ path: process.env.VARDUNA_E2E_SCREENSHOT });
    await page.close();
  });
});

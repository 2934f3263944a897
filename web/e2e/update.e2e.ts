// The settings dialog in Debian's chromium against the native test server, whose updater reads a
// scripted manifest over loopback HTTP: theme switch and a manual update check end to end.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { E2eSession, e2e_ready } from "./harness";

const e2e = new E2eSession();

// The program's own version: the check finds it current.
const manifest = {
  version: "0.3.2",
  pub_date: "2026-12-01T10:00:00Z",
  platforms: Object.fromEntries(
    ["linux-x86_64", "linux-aarch64", "windows-x86_64"].map((key) => [
      key,
      { url: "https://updates.invalid/setup.exe", signature: "c2ln" },
    ]),
  ),
};

describe.skipIf(!e2e_ready())("updates and settings in chromium", () => {
  beforeAll(async () => {
    e2e.make_folder("varduna-e2e-update-");
    await e2e.start({ host_script: { dialog: [], updater: { manifest } }, viewport: { width: 1200, height: 800 } });
  });

  afterAll(() => e2e.stop());

  test("the dialog switches the theme and a manual check reports the program current", async () => {
    const { page } = await e2e.open_page();
    const checks: unknown[] = [];
    page.on("response", async (response) => {
      if (new URL(response.url()).pathname !== "/ipc") return;
      if (response.request().postData()?.includes("plugin:updater|check")) checks.push(await response.json());
    });
    await page.goto(e2e.base);
    await page.getByRole("button", { name: "Ayarlar", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Ayarlar" });
    await dialog.waitFor();

    await dialog.getByRole("button", { name: "Koyu" }).click();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBe("dark");
    expect(await dialog.getByRole("button", { name: "Koyu" }).isDisabled()).toBe(true);
    const dark_option = await dialog.getByRole("button", { name: "Koyu" }).boundingBox();
    await page.waitForTimeout(400); // the pill's move
    const moved = await dialog.locator("[data-theme-pill]").boundingBox();
    expect(Math.abs(moved!.x - dark_option!.x)).toBeLessThan(1);

    await dialog.getByRole("button", { name: "Güncellemeleri denetle" }).click();
    await dialog.getByText("Uygulama güncel", { exact: true }).waitFor();
    await dialog.getByRole("button", { name: "Güncellemeleri denetle" }).waitFor();
    expect(await dialog.getByRole("button", { name: "Güncellemeleri denetle" }).isEnabled()).toBe(true);
    // The start-up check and the manual one, both answered by the updater from the manifest.
    expect(checks, e2e.server_output).toEqual([
      { ok: true, value: null },
      { ok: true, value: null },
    ]);
    expect(await page.getByRole("status", { name: "Güncelleme" }).count()).toBe(0);

    await dialog.getByRole("button", { name: "Kapat" }).click();
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.close();
  });
});

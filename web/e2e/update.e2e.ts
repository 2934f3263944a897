// The settings dialog in Debian's chromium against the native test server, whose updater reads a
// scripted manifest over loopback HTTP: theme switch and a manual update check end to end.
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { contrast_ratio, expect_contrast, painted_colour, settled } from "./contrast";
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
    const pill = dialog.locator("[data-theme-pill]");
    await expect.poll(async () => Math.abs((await pill.boundingBox())!.x - dark_option!.x)).toBeLessThan(1);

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

    // Every colour of the dialog readable, switched through its own theme options.
    const choose_theme = async (theme: "light" | "dark") => {
      const option = dialog.getByRole("button", { name: theme === "dark" ? "Koyu" : "Açık" });
      if (await option.isEnabled()) await option.click();
      await settled(page);
    };
    await expect_contrast(page, "the settings dialog, Genel", { within: '[role="dialog"]', switch_theme: choose_theme });
    // The active section stands out from the sidebar in both themes.
    const sidebar = dialog.getByRole("navigation", { name: "Ayarlar bölümleri" });
    for (const theme of ["light", "dark"] as const) {
      await choose_theme(theme);
      const active = await painted_colour(sidebar.getByRole("button", { name: "Genel" }));
      expect(contrast_ratio(active, await painted_colour(sidebar)), theme).toBeGreaterThan(3);
    }
    await dialog.getByRole("button", { name: "Hakkında" }).click();
    await expect_contrast(page, "the settings dialog, Hakkında", { within: '[role="dialog"]' });

    await dialog.getByRole("button", { name: "Kapat" }).click();
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.close();
  });

  test("the dialog from the keyboard: focus moves in, Tab and Shift+Tab stay inside, a busy check keeps it inside, Escape closes it", async () => {
    const { page } = await e2e.open_page();
    await page.goto(e2e.base);
    const opener = page.getByRole("button", { name: "Ayarlar", exact: true });
    await opener.focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Ayarlar" });
    await dialog.waitFor();
    const focus_inside = () => dialog.evaluate((element) => element.contains(document.activeElement));
    expect(await focus_inside()).toBe(true);
    const visited = new Set<string>();
    for (const key of [...Array<string>(12).fill("Tab"), ...Array<string>(12).fill("Shift+Tab")]) {
      await page.keyboard.press(key);
      expect(await focus_inside(), key).toBe(true);
      visited.add(await page.evaluate(() => document.activeElement?.textContent || document.activeElement?.getAttribute("aria-label") || ""));
    }
    // Every control of the section is reached: the two sections, the theme option, the check, the box and Kapat.
    expect(visited.size).toBe(6);
    // The check from the keyboard: while it runs its button is announced as disabled and the focus
    // stays in the dialog, on the button. The page notes on every frame where the focus is while the
    // button is busy, so the test does not race the check's 700 ms.
    await page.evaluate(() => {
      const samples: boolean[] = [];
      Object.assign(window, { focus_while_busy: samples });
      const root = document.querySelector('[role="dialog"]')!;
      const sample = () => {
        const busy = [...root.querySelectorAll("button")].some((b) => b.getAttribute("aria-disabled") === "true" && b.textContent === "Denetleniyor...");
        if (busy) samples.push(root.contains(document.activeElement));
        requestAnimationFrame(sample);
      };
      sample();
    });
    const check = dialog.getByRole("button", { name: "Güncellemeleri denetle" });
    await check.focus();
    await page.keyboard.press("Enter");
    const samples = () => page.evaluate(() => (window as unknown as { focus_while_busy: boolean[] }).focus_while_busy);
    await expect.poll(async () => (await samples()).length).toBeGreaterThan(0);
    await expect.poll(() => check.isEnabled()).toBe(true);
    expect(await samples()).not.toContain(false);
    await expect.poll(() => check.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.mouse.click(5, 5); // on the overlay: nothing closes
    expect(await dialog.count()).toBe(1);
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);
    expect(await opener.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.close();
  });
});

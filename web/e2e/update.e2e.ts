// The settings dialog in Debian's chromium against the native test server, whose updater reads a
// scripted manifest over loopback HTTP: theme switch and a manual update check end to end.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

const repo = resolve(import.meta.dirname, "../..");
const server_program = process.env.VARDUNA_TEST_SERVER ?? join(repo, "build", "varduna-test-server");
const chromium_program = process.env.VARDUNA_CHROMIUM ?? "/usr/bin/chromium";
const runnable = existsSync(server_program) && existsSync(chromium_program);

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

function free_port(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const address = probe.address();
      const port = typeof address === "object" && address ? address.port : 0;
      probe.close(() => done(port));
    });
  });
}

describe.skipIf(!runnable)("updates and settings in chromium", () => {
  let folder = "";
  let server: ChildProcess | null = null;
  let output = "";
  let context: BrowserContext | null = null;
  let base = "";

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), "varduna-e2e-update-"));
    const script = join(folder, "host-script.json");
    writeFileSync(script, JSON.stringify({ dialog: [], updater: { manifest } }));
    const port = await free_port();
    base = `http://127.0.0.1:${port}/`;
    server = spawn(server_program, ["--port", String(port), "--script", script], { stdio: ["ignore", "pipe", "pipe"] });
    server.stdout?.on("data", (chunk) => (output += String(chunk)));
    server.stderr?.on("data", (chunk) => (output += String(chunk)));
    const deadline = Date.now() + 20_000;
    for (;;) {
      if (server.exitCode !== null) throw new Error(`the test server ended with status ${server.exitCode}: ${output}`);
      if (await fetch(base).then((r) => r.ok, () => false)) break;
      if (Date.now() > deadline) throw new Error(`the test server did not answer at ${base}`);
      await new Promise((r) => setTimeout(r, 100));
    }
    context = await chromium.launchPersistentContext(join(folder, "profile"), {
      executablePath: chromium_program,
      headless: true,
      args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
      viewport: { width: 1200, height: 800 },
    });
  });

  afterAll(async () => {
    await context?.close();
    if (server && server.exitCode === null) {
      const ended = new Promise((r) => server!.once("exit", r));
      server.kill("SIGTERM");
      await ended;
    }
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("the dialog switches the theme and a manual check reports the program current", async () => {
    const page = await context!.newPage();
    const checks: unknown[] = [];
    page.on("response", async (response) => {
      if (new URL(response.url()).pathname !== "/ipc") return;
      if (response.request().postData()?.includes("plugin:updater|check")) checks.push(await response.json());
    });
    await page.goto(base);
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
    expect(checks, output).toEqual([
      { ok: true, value: null },
      { ok: true, value: null },
    ]);
    expect(await page.getByRole("status", { name: "Güncelleme" }).count()).toBe(0);

    await dialog.getByRole("button", { name: "Kapat" }).click();
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.close();
  });
});

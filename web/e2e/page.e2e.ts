// The built page in Debian's chromium against the native test server (tools/varduna-test-server):
// real page, real shell core, real commands over loopback HTTP.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

const repo = resolve(import.meta.dirname, "../..");
const server_program = process.env.VARDUNA_TEST_SERVER ?? join(repo, "build", "varduna-test-server");
const chromium_program = process.env.VARDUNA_CHROMIUM ?? "/usr/bin/chromium";
const have_server = existsSync(server_program);
const have_chromium = existsSync(chromium_program);

if (!have_server) console.warn(`SKIPPED: the test server ${server_program} does not exist yet (build it first).`);
if (!have_chromium) console.warn(`SKIPPED: ${chromium_program} is missing (apt-get install chromium).`);

interface IpcCall {
  cmd: string;
  args: { event?: string } | null;
}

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

async function wait_until_serving(url: string, server: ChildProcess): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (server.exitCode !== null) throw new Error(`the test server ended with status ${server.exitCode}`);
    try {
      if ((await fetch(url)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the test server did not answer at ${url}`);
}

describe.skipIf(!have_server || !have_chromium)("the page in chromium", () => {
  let folder = "";
  let server: ChildProcess | null = null;
  let server_output = "";
  let context: BrowserContext | null = null;
  let base = "";

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), "varduna-e2e-"));
    const script = join(folder, "host-script.json");
    writeFileSync(script, JSON.stringify({ dialog: [] }));
    writeFileSync(join(folder, "var.txt"), "x");
    const port = await free_port();
    base = `http://127.0.0.1:${port}/`;
    server = spawn(server_program, ["--port", String(port), "--script", script], { stdio: ["ignore", "pipe", "pipe"] });
    server.stdout?.on("data", (chunk) => (server_output += String(chunk)));
    server.stderr?.on("data", (chunk) => (server_output += String(chunk)));
    await wait_until_serving(base, server);
    context = await chromium.launchPersistentContext(join(folder, "profile"), {
      executablePath: chromium_program,
      headless: true,
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
      ],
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

  async function open_page(): Promise<{ page: Page; calls: IpcCall[] }> {
    const page = await context!.newPage();
    const calls: IpcCall[] = [];
    page.on("request", (request) => {
      if (request.method() === "POST" && new URL(request.url()).pathname === "/ipc") {
        calls.push(request.postDataJSON() as IpcCall);
      }
    });
    page.on("pageerror", (error) => console.error("page error:", error));
    return { page, calls };
  }

  const app_ready_calls = (calls: IpcCall[]) =>
    calls.filter((c) => c.cmd === "plugin:event|emit" && c.args?.event === "app-ready");

  const pressed = (page: Page, name: string) =>
    page.getByRole("button", { name, exact: true }).getAttribute("aria-pressed");

  test("loads, announces app-ready once and navigates", async () => {
    const { page, calls } = await open_page();
    const ready = page.waitForResponse(
      (r) => new URL(r.url()).pathname === "/ipc" && r.request().postData()?.includes("app-ready") === true,
    );
    await page.goto(base);
    expect(await page.title()).toBe("Varduna Zovev");
    const reply = await (await ready).json();
    expect(reply, server_output).toEqual({ ok: true, value: null });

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

    await page.waitForTimeout(300);
    expect(app_ready_calls(calls)).toHaveLength(1);
    await page.close();
  });

  test("layout: each pill covers its active button; only the report screen is held to 72 rem", async () => {
    const { page } = await open_page();
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.goto(base);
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
    const check_pills = async () => {
      for (const bar of [0, 1]) {
        const [pill, button] = await pill_and_button(bar);
        expect(pill).toEqual(button);
      }
    };

    await page.getByRole("button", { name: "TEVO Siparişleri", exact: true }).click();
    await page.waitForTimeout(400); // the pill's move
    await check_pills();
    const [, , output_width] = await box("main > section");
    expect(output_width).toBeGreaterThan(72 * 16);

    await page.getByRole("button", { name: "Raporlar", exact: true }).click();
    await page.getByRole("button", { name: "Toplam", exact: true }).click();
    await page.waitForTimeout(400);
    await check_pills();
    const [report_left, , report_width] = await box("main > section");
    const [header_left, , header_width] = await box("header > div");
    expect([report_left, report_width]).toEqual([header_left, header_width]);
    expect(report_width).toBe(72 * 16);
    await page.close();
  });

  test("answers native commands and refuses unknown ones", async () => {
    const { page } = await open_page();
    await page.goto(base);
    const call = (cmd: string, args: unknown) =>
      page.evaluate(
        async ([cmd, args]) => {
          try {
            return { value: await window.webkit!.messageHandlers!.ipc!.postMessage({ cmd: cmd as string, args }) };
          } catch (error) {
            return { error: (error as Error).message };
          }
        },
        [cmd, args] as const,
      );
    expect(await call("dosya_var_mi", { dosya: join(folder, "var.txt") })).toEqual({ value: true });
    expect(await call("dosya_var_mi", { dosya: join(folder, "yok.txt") })).toEqual({ value: false });
    expect(await call("dosya_var_mi ", { dosya: "x" })).toEqual({ error: "Command dosya_var_mi  not found" });
    await page.close();
  });

  test("a stored dark theme is there from the first frame", async () => {
    const { page } = await open_page();
    await page.goto(base);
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

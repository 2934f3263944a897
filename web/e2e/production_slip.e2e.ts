// The production slip screen's main road in chromium against the native test server: the kargo
// list dropped onto its row, the product workbook and the history folder from scripted dialogs,
// the real slip command on copies of the example workbooks.
import { spawn, type ChildProcess } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

const repo = resolve(import.meta.dirname, "../..");
const server_program = process.env.VARDUNA_TEST_SERVER ?? join(repo, "build", "varduna-test-server");
const chromium_program = process.env.VARDUNA_CHROMIUM ?? "/usr/bin/chromium";
const runnable = existsSync(server_program) && existsSync(chromium_program);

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

describe.skipIf(!runnable)("production slip screen in chromium", () => {
  let home = "";
  let server: ChildProcess | null = null;
  let server_output = "";
  let browser: Browser | null = null;
  let base = "";
  const work = () => join(home, "is");
  const history = () => join(home, "gecmis");

  beforeAll(async () => {
    // The server's home is the temporary folder: the opener's path scope covers the files there.
    home = mkdtempSync(join(tmpdir(), "varduna-slip-e2e-"));
    mkdirSync(work());
    copyFileSync(join(repo, "examples", "kargo_listesi.xlsx"), join(work(), "kargo_listesi.xlsx"));
    copyFileSync(join(repo, "examples", "urun_bilgileri.xlsx"), join(work(), "urun_bilgileri.xlsx"));
    // The clipboard step runs a PowerShell script; a stand-in that succeeds takes its place here.
    const bin = join(home, "bin");
    mkdirSync(bin);
    writeFileSync(join(bin, "powershell.exe"), "#!/bin/sh\nexit 0\n");
    chmodSync(join(bin, "powershell.exe"), 0o755);
    const script = join(home, "host-script.json");
    writeFileSync(script, JSON.stringify({ dialog: [join(work(), "urun_bilgileri.xlsx"), [history()]] }));

    const port = await free_port();
    base = `http://127.0.0.1:${port}/`;
    server = spawn(server_program, ["--port", String(port), "--script", script], {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, HOME: home, PATH: `${bin}:${process.env.PATH ?? ""}` },
    });
    server.stdout?.on("data", (chunk) => (server_output += String(chunk)));
    server.stderr?.on("data", (chunk) => (server_output += String(chunk)));
    await wait_until_serving(base, server);
    browser = await chromium.launch({
      executablePath: chromium_program,
      headless: true,
      args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
    });
  });

  afterAll(async () => {
    await browser?.close();
    if (server && server.exitCode === null) {
      const ended = new Promise((r) => server!.once("exit", r));
      server.kill("SIGTERM");
      await ended;
    }
    if (home) rmSync(home, { recursive: true, force: true });
  });

  test("drop the kargo list, choose the inputs, produce, copy, open and remember the slip", async () => {
    const page = await browser!.newPage({ viewport: { width: 1200, height: 1000 } });
    page.on("pageerror", (error) => console.error("page error:", error));
    await page.goto(base);
    const inputs = page.getByRole("region", { name: "Girdiler" });
    await inputs.getByText("urun_bilgileri.xlsx konumu saklanır ve her üretim çıktısında kullanılır.").waitFor();
    await page.waitForTimeout(300); // the drop listener's registration

    // Dropped onto the kargo row, with a file that is no workbook beside it.
    const zone = await inputs.getByRole("button", { name: "Dosya Seç" }).boundingBox();
    const kargo = join(work(), "kargo_listesi.xlsx");
    const emitted = await fetch(`${base}emit`, {
      method: "POST",
      body: JSON.stringify({
        event: "varduna://drag-drop",
        payload: { paths: [join(work(), "notlar.txt"), kargo], position: { x: zone!.x + 10, y: zone!.y + 10 } },
      }),
    });
    expect(emitted.ok).toBe(true);
    await inputs.getByText("kargo_listesi.xlsx").waitFor();

    await page.getByRole("button", { name: "Konum Seç" }).click();
    await inputs.getByText("urun_bilgileri.xlsx", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Geçmiş Klasör" }).click();
    await page.getByRole("status").getByText("Geçmiş klasörü seçildi").waitFor();

    await page.getByRole("button", { name: "Excel Oluştur" }).click();
    const card = page.getByRole("region", { name: "Sonuç" });
    await card.getByText("Oluşturulan dosyalar").waitFor();
    await page.getByRole("status").getByText("Dosya panoya kopyalandı").waitFor();
    expect(await page.locator(".mono-status-error").count(), server_output).toBe(0);
    expect(await card.textContent()).toMatch(/\d+ sipariş işlendi\. Lazer, Delik, Paketleme, Aksesuar ve CAK sayfaları hazırlandı\./);

    const slips = readdirSync(work()).filter((name) => /^uretim_\d{8}\.xlsx$/.test(name));
    expect(slips).toHaveLength(1);
    const output = join(work(), slips[0]!);
    expect(readdirSync(history())).toEqual(slips);
    await card.getByText(output, { exact: true }).waitFor();

    const history_panel = page.getByRole("region", { name: "Geçmiş çıktılar" });
    await history_panel.getByText("1 dosya").waitFor();
    const host_log = (await (await fetch(`${base}host-log`)).json()) as Array<Record<string, unknown>>;
    expect(host_log.filter((entry) => entry.call === "open_path")).toEqual([{ call: "open_path", path: output }]);
    expect(host_log.filter((entry) => entry.call === "dialog").map((entry) => entry.title)).toEqual([
      "urun_bilgileri.xlsx dosyasını seç",
      "Geçmiş yedek klasörü seç",
    ]);
    const stored = await page.evaluate(() => localStorage.getItem("varduna.uretimFisi.gecmisCiktilar"));
    expect(JSON.parse(stored!)[0].dosya).toBe(output);

    if (process.env.VARDUNA_SLIP_SCREENSHOT) await page.screenshot({ path: process.env.VARDUNA_SLIP_SCREENSHOT, fullPage: true });

    // A new start of the screen finds the stored product workbook again.
    await page.getByRole("button", { name: "TEVO Siparişleri" }).click();
    await page.getByRole("button", { name: "Üretim Çıktısı" }).click();
    await page.getByRole("region", { name: "Girdiler" }).getByText("urun_bilgileri.xlsx", { exact: true }).waitFor();
    await page.getByRole("region", { name: "Geçmiş çıktılar" }).getByText("1 dosya").waitFor();
    await page.close();
  });
});

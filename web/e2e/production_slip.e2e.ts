// The production slip screen's main road in chromium against the native test server: the kargo
// list dropped onto its row, the product workbook and the history folder from scripted dialogs,
// the real slip command on copies of the example workbooks.
import { chmodSync, copyFileSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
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
    await page.goto(e2e.base);
    const inputs = page.getByRole("region", { name: "Girdiler" });
    await inputs.getByText("urun_bilgileri.xlsx konumu saklanır ve her üretim çıktısında kullanılır.").waitFor();
    await page.waitForTimeout(300); // the drop listener's registration

    // Dropped onto the kargo row, with a file that is no workbook beside it.
    const zone = await inputs.getByRole("button", { name: "Dosya Seç" }).boundingBox();
    const kargo = join(work(), "kargo_listesi.xlsx");
    const emitted = await e2e.emit("varduna://drag-drop", {
      paths: [join(work(), "notlar.txt"), kargo],
      position: { x: zone!.x + 10, y: zone!.y + 10 },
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

    if (process.env.VARDUNA_SLIP_SCREENSHOT) await page.screenshot({ path: process.env.VARDUNA_SLIP_SCREENSHOT, fullPage: true });

    // A new start of the screen finds the stored product workbook again.
    await page.getByRole("button", { name: "TEVO Siparişleri" }).click();
    await page.getByRole("button", { name: "Üretim Çıktısı" }).click();
    await page.getByRole("region", { name: "Girdiler" }).getByText("urun_bilgileri.xlsx", { exact: true }).waitFor();
    await page.getByRole("region", { name: "Geçmiş çıktılar" }).getByText("1 dosya").waitFor();
    await page.close();
  });
});

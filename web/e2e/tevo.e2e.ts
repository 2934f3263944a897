// The "TEVO Siparişleri" screen in chromium against the native test server: supplier workbooks
// merged by the real command, labels generated from the result by the real generator. The
// Windows-only steps (printer list, clipboard, opening, preview picture, printing) run through
// PowerShell, here the build's PowerShell stand-in with scripted answers.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { expect_contrast, luminance, painted_colour, show_theme } from "./contrast";
import { E2eSession, e2e_ready, python, server_program } from "./harness";

const fakes_bin = join(server_program, "..", "fakes", "bin");
const e2e = new E2eSession();

// A 1 x 1 GIF written only with bytes below 0x80, so that the stand-in can write it from JSON text.
const picture = "GIF89a\x01\x00\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

const heading = ["BRAND", "EAN", "CODE", "NAME", "COLOR", "DESC", "QTY", "UNIT", "PRICE", "CUR", "FEAT", "IMG", "BARKOD", "STOK", "PAKET"];
const row = (ean: string, code: string, name: string, qty: string, stok: string, paket: string) =>
  ["Varduna", ean, code, name, "Beyaz", "", qty, "adet", "100", "TRY", "", "", "BRK", stok, paket];

// Supplier-order workbooks as the customer sends them: a heading row, then one row per product.
function write_supplier_workbooks(files: Array<{ path: string; rows: string[][] }>) {
  const code = `
import json, sys, openpyxl
for item in json.loads(sys.argv[1]):
    book = openpyxl.Workbook()
    for r in item["rows"]:
        book.active.append(r)
    book.save(item["path"])
`;
  const run = spawnSync(python, ["-c", code, JSON.stringify(files)], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(run.stderr);
}

describe.skipIf(!e2e_ready(join(fakes_bin, "powershell"), python))("TEVO orders screen in chromium", () => {
  let folder = "";
  let supplier: string[] = [];
  let output = "";
  let fake_log = "";

  beforeAll(async () => {
    folder = e2e.make_folder("varduna-tevo-e2e-");
    mkdirSync(join(folder, "siparis", "eski"), { recursive: true });
    output = join(folder, "sevk");
    supplier = [
      join(folder, "siparis", "TedarikciSiparisi_1001.xlsx"),
      join(folder, "siparis", "TedarikciSiparisi_1002.xlsx"),
      join(folder, "siparis", "eski", "TedarikciSiparisi_1001.xlsx"),
    ];
    write_supplier_workbooks([
      { path: supplier[0]!, rows: [heading, row("8690000000011", "K-1", "Komodin", "2", "STK-100", "2")] },
      { path: supplier[1]!, rows: [heading, row("8690000000028", "D-7", "Dolap", "1", "STK-200", "3")] },
      { path: supplier[2]!, rows: [heading, row("8690000000035", "X-1", "Eski", "1", "STK-900", "1")] },
    ]);
    fake_log = join(folder, "powershell-calls.jsonl");
    const answers = join(folder, "powershell-answers.json");
    const preview_picture = join(output, "barkod_preview", "STK-100_1_1.png");
    writeFileSync(
      answers,
      JSON.stringify([
        { stdout: JSON.stringify([{ Name: "Zebra ZD420", DriverName: "ZDesigner" }, { Name: "Ofis Lazer", DriverName: "HP", WorkOffline: true }]) },
        {}, // clipboard
        {}, // opening the workbook
        { write_file: { path: preview_picture, content: picture } },
        { stdout: "7 etiket yazıcıya gönderildi" },
      ]),
    );

    await e2e.start({
      host_script: { dialog: [supplier, output] },
      env: { PATH: `${fakes_bin}:${process.env.PATH ?? "/usr/bin:/bin"}`, VARDUNA_FAKE_LOG: fake_log, VARDUNA_FAKE_ANSWERS: answers },
      viewport: { width: 1400, height: 1000 },
    });
  });

  afterAll(() => e2e.stop());

  const fake_calls = (): Array<{ args: string[]; env: Record<string, string> }> =>
    existsSync(fake_log)
      ? readFileSync(fake_log, "utf8").trim().split("\n").filter(Boolean).map((line) => JSON.parse(line))
      : [];

  test("merges the supplier orders, makes labels from the result, previews and prints them", async () => {
    const { page } = await e2e.open_page();
    await page.goto(e2e.base);
    await page.getByRole("button", { name: "TEVO Siparişleri", exact: true }).click();
    const picker = page.getByRole("button", { name: /^Yazıcı/ });
    await expect.poll(() => picker.textContent()).toBe("Zebra ZD420Çevrimiçi");
    await expect_contrast(page, "TEVO Siparişleri, empty");

    // Left half: three workbooks, one of them an order number already listed.
    await page.getByRole("button", { name: "Dosya Seç" }).first().click();
    await page.getByText("3 dosya eklendi.").waitFor();
    await page.getByRole("button", { name: "Çıktı Konumu" }).click();
    await page.getByText(`Çıktı konumu: ${output}`).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("varduna.tevoSevk.cikanKlasor"))).toBe(output);

    await page.getByRole("button", { name: "TEVO Sevk Çıktısı Oluştur" }).click();
    const card = page.locator("[data-result]");
    await card.waitFor();
    expect(await card.getAttribute("data-result")).toBe("merged");
    expect(await card.getByRole("heading").textContent()).toBe("2 TEVO sipariş dosyası eklendi, 1 mükerrer atlandı");
    const shipment = (await card.locator("p").first().textContent()) ?? "";
    expect(shipment).toMatch(new RegExp(`^${output.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}/tevo_\\d{8}\\.xlsx$`));
    expect(existsSync(shipment)).toBe(true);
    expect(await page.getByRole("alert").count(), e2e.server_output).toBe(0);
    const [, clipboard, opening] = fake_calls();
    expect(clipboard?.env.VARDUNA_CLIPBOARD_FILE).toBe(shipment);
    expect(opening?.env.VARDUNA_OPEN_FILE).toBe(shipment);

    // Right half: the new shipment workbook dropped on the label zone.
    const zone = await page.locator("[data-drag-over]").nth(1).boundingBox();
    const position = { x: zone!.x + zone!.width / 2, y: zone!.y + zone!.height / 2 };
    await e2e.emit("varduna://drag-drop", { paths: [shipment], position });
    await page.getByText("1 dosya", { exact: true }).waitFor();
    expect(await card.count()).toBe(1); // a drop on the right changes nothing else

    await page.getByRole("button", { name: "Etiketleri Oluştur" }).click();
    const status = page.locator("[data-label-status]");
    await status.waitFor();
    const labels = join(output, "barkod_cikti");
    expect(await status.innerText()).toBe(
      `2 satır işlendi, 7 barkod etiketi oluşturuldu, 0 satır boş EAN/STOK ile atlandı. Klasör: ${labels}`,
    );
    expect(readdirSync(labels).sort()).toEqual([
      "STK-100_1_2.docx",
      "STK-100_2_2.docx",
      "STK-200_1_3.docx",
      "STK-200_2_3.docx",
      "STK-200_3_3.docx",
      "labels.json",
    ]);

    await page.getByText("Önizleme için tıklayın").click();
    const preview = page.getByAltText("Barkod önizleme");
    await preview.waitFor();
    const source = (await preview.getAttribute("src")) ?? "";
    expect(decodeURIComponent(source)).toBe(`/file/${join(output, "barkod_preview", "STK-100_1_1.png")}`);
    expect(await preview.evaluate((image: HTMLImageElement) => image.decode().then(() => image.naturalWidth))).toBe(1);
    expect(readdirSync(join(output, "barkod_preview"))).toContain("STK-100_1_1.docx");

    await page.getByRole("button", { name: "Barkod Yazdır" }).click();
    await expect.poll(() => status.textContent()).toContain("7 etiket yazıcıya gönderildi");
    expect(await status.innerText()).toBe(
      `2 satır işlendi, 7 barkod etiketi oluşturuldu, 0 satır boş EAN/STOK ile atlandı. Klasör: ${labels}` +
        " Yazıcıya gönderiliyor: Zebra ZD420 7 etiket yazıcıya gönderildi",
    );
    const print = fake_calls()[4]!;
    expect(print.args.join(" ")).toContain(join(labels, "labels.json"));
    expect(print.args.join(" ")).toContain("Zebra ZD420");

    await expect_contrast(page, "TEVO Siparişleri with a result, labels and a preview");
    await show_theme(page, "dark");
    expect(luminance(await painted_colour(status))).toBeLessThan(0.05);
    await show_theme(page, "light");

    // Files dragged over either zone: its overlay, dark in the dark theme; then the printer list opened.
    for (const nth of [0, 1]) {
      const over = (await page.locator("[data-drag-over]").nth(nth).boundingBox())!;
      await e2e.emit("varduna://drag-enter", { paths: [shipment], position: { x: over.x + 20, y: over.y + 20 } });
      const overlay = page.getByText("Dosyaları buraya bırakın");
      await overlay.waitFor();
      await expect_contrast(page, `TEVO Siparişleri, files dragged over zone ${nth + 1}`);
      await show_theme(page, "dark");
      expect(luminance(await painted_colour(overlay))).toBeLessThan(0.05);
      await show_theme(page, "light");
      await e2e.emit("varduna://drag-leave", {});
      await expect.poll(() => page.getByText("Dosyaları buraya bırakın").count()).toBe(0);
    }
    await picker.click();
    await page.getByRole("listbox", { name: "Yazıcılar" }).waitFor();
    await expect_contrast(page, "TEVO Siparişleri, the printer list");

    if (process.env.VARDUNA_E2E_SCREENSHOT) await page.screenshot({ path: process.env.VARDUNA_E2E_SCREENSHOT, fullPage: true });
    await page.close();
  });
});

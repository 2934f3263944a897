import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { default_answer, install_fake_ipc, remove_fake_ipc, type IpcMessage } from "../native/fake_ipc";
import type { PrinterInfo, ShipmentResult } from "../native";
import { keeps_focus } from "../shared/focus_check";
import { TevoOrdersPage } from "./TevoOrdersPage";

// Each command answers through its own handler; a thrown text is the command's failure message.
type Handlers = Record<string, (args: Record<string, unknown>) => unknown>;

const merged: ShipmentResult = {
  basarili: true,
  mesaj: "2 TEVO sipariş dosyası birleştirildi",
  cikan_dosya: "C:\\Sevk\\tevo_20260105.xlsx",
  toplam_dosya: 2,
  stdout: "",
};
const printers: PrinterInfo[] = [
  { ad: "Zebra ZD420", surucu: "ZDesigner", durum: "Normal" },
  { ad: "Ofis Lazer", surucu: "HP", durum: "Yok" },
];

let dialog_answers: unknown[] = [];

function start(handlers: Handlers = {}) {
  const ipc = install_fake_ipc((message: IpcMessage) => {
    const handler = handlers[message.cmd];
    if (handler) return handler(message.args);
    if (message.cmd === "plugin:dialog|open") return dialog_answers.shift() ?? null;
    if (message.cmd === "yazici_listele_cmd") return printers;
    return default_answer(message);
  });
  render(<TevoOrdersPage />);
  return ipc;
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const picker = () => screen.getByRole("button", { name: /^Yazıcı/ }) as HTMLButtonElement;
const buttons = (name: string) => screen.getAllByRole("button", { name }) as HTMLButtonElement[];
const click = (element: HTMLElement) => act(async () => void fireEvent.click(element));
const error_text = () => screen.queryByRole("alert")?.querySelector("pre")?.textContent ?? "";
const info_text = () => screen.queryByRole("status")?.textContent ?? "";
const label_status = () => document.querySelector("[data-label-status]")?.textContent ?? "";
const zones = () => [...document.querySelectorAll<HTMLElement>("[data-drag-over]")];

async function choose_left(...paths: string[]) {
  dialog_answers.push(paths.length === 1 ? paths[0] : paths);
  await click(buttons("Dosya Seç")[0]!);
}
async function choose_right(...paths: string[]) {
  dialog_answers.push(paths);
  await click(buttons("Dosya Seç")[1]!);
}

// The left zone lies at x 0-100, the right one at x 200-300.
async function drop(side: "left" | "right", paths: string[]) {
  const x = side === "left" ? 50 : 250;
  await act(async () => window.__varduna_event!("varduna://drag-drop", { paths, position: { x, y: 50 } }));
}

beforeEach(() => {
  localStorage.clear();
  dialog_answers = [];
  vi.spyOn(window, "devicePixelRatio", "get").mockReturnValue(1);
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const index = zones().indexOf(this);
    return index < 0 ? new DOMRect(0, 1000, 0, 0) : new DOMRect(index * 200, 0, 100, 100);
  });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("shipment half", () => {
  test("files are added in order without repeats; the merge copies and opens the new workbook", async () => {
    const ipc = start({ tevo_sevk_olustur: () => merged });
    await choose_left("C:\\Sip\\TedarikciSiparisi_1.xlsx", "C:\\Sip\\TedarikciSiparisi_2.xlsx");
    await choose_left("C:\\Sip\\TedarikciSiparisi_2.xlsx", "C:\\Sip\\TedarikciSiparisi_3.xlsx");
    expect(info_text()).toBe("2 dosya eklendi.");
    expect(screen.getByText("3 dosya")).not.toBeNull();
    expect(ipc.of("plugin:dialog|open")[0]!.args).toEqual({
      options: {
        title: "TEVO Tedarikçi Siparişi dosyalarını seç",
        multiple: true,
        filters: [{ name: "TEVO tedarikçi siparişleri", extensions: ["xlsx"] }],
      },
    });

    await click(button("TEVO Sevk Çıktısı Oluştur"));
    expect(ipc.of("tevo_sevk_olustur")[0]!.args).toEqual({
      dosyalar: ["C:\\Sip\\TedarikciSiparisi_1.xlsx", "C:\\Sip\\TedarikciSiparisi_2.xlsx", "C:\\Sip\\TedarikciSiparisi_3.xlsx"],
      cikanDizin: null,
    });
    const native = ipc.calls.filter((c) => !c.cmd.startsWith("plugin:") && c.cmd !== "yazici_listele_cmd");
    expect(native.map((c) => [c.cmd, c.args])).toEqual([
      ["tevo_sevk_olustur", expect.anything()],
      ["dosyayi_panoya_kopyala", { dosya: merged.cikan_dosya }],
      ["dosya_ac", { dosya: merged.cikan_dosya }],
    ]);
    const card = document.querySelector("[data-result]")!;
    expect(card.getAttribute("data-result")).toBe("merged");
    expect(within(card as HTMLElement).getByRole("heading").textContent).toBe(merged.mesaj);
    expect(card.textContent).toContain(merged.cikan_dosya);
    expect(info_text()).toBe(""); // the info box waits while a result is held

    await click(button("Klasörde Göster"));
    expect(ipc.of("plugin:opener|reveal_item_in_dir")[0]!.args).toEqual({ paths: [merged.cikan_dosya] });
    await click(button("Excel'de Aç"));
    expect(ipc.of("dosya_ac")).toHaveLength(2);
    // a later file action clears the result, and the last info text shows
    await click(buttons("Temizle")[0]!);
    expect(document.querySelector("[data-result]")).toBeNull();
    expect(within(zones()[0]!).getByText("Henüz dosya seçilmedi.")).not.toBeNull();
  });

  test("a merge that adds nothing shows the amber card and neither copies nor opens", async () => {
    const ipc = start({
      tevo_sevk_olustur: () => ({ ...merged, mesaj: "0 TEVO sipariş dosyası eklendi, 1 mükerrer atlandı", toplam_dosya: 0 }),
    });
    await choose_left("C:\\Sip\\TedarikciSiparisi_1.xlsx");
    expect(info_text()).toBe("1 dosya eklendi.");
    await click(button("TEVO Sevk Çıktısı Oluştur"));
    const card = document.querySelector("[data-result]")!;
    expect(card.getAttribute("data-result")).toBe("nothing");
    expect(card.textContent).toBe("0 TEVO sipariş dosyası eklendi, 1 mükerrer atlandı");
    expect(screen.queryByRole("button", { name: "Excel'de Aç" })).toBeNull();
    expect(ipc.of("dosyayi_panoya_kopyala")).toHaveLength(0);
    expect(ipc.of("dosya_ac")).toHaveLength(0);
  });

  test.each([
    ["the merge", { tevo_sevk_olustur: () => { throw "Secilen TEVO siparis dosyasi bulunamadi.\nDosya: X"; } },
      "TEVO sevk çıktısı oluşturulamadı\nSecilen TEVO siparis dosyasi bulunamadi.\nDosya: X", "TEVO sevk çıktısı oluşturulamadı", 0],
    ["the copy (the workbook is opened all the same)", { dosyayi_panoya_kopyala: () => { throw "pano meşgul"; } },
      "TEVO çıktısı panoya kopyalanamadı\npano meşgul", "TEVO çıktısı panoya kopyalanamadı", 1],
    ["the opening", { dosya_ac: () => { throw "ilişkili program yok"; } },
      "TEVO çıktısı Excel'de açılamadı\nilişkili program yok", "TEVO çıktısı açılamadı", 1],
  ] as const)("a failure of %s shows its title and writes its console line", async (_name, failing, text, line, opened) => {
    const console_error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const ipc = start({ tevo_sevk_olustur: () => merged, ...failing });
    await choose_left("C:\\Sip\\TedarikciSiparisi_1.xlsx");
    await click(button("TEVO Sevk Çıktısı Oluştur"));
    expect(error_text()).toBe(text);
    expect(console_error).toHaveBeenCalledWith(line, expect.anything());
    expect(ipc.of("dosya_ac")).toHaveLength(opened);
    expect(button("TEVO Sevk Çıktısı Oluştur").disabled).toBe(false);
  });

  test("the output folder is read from storage, sent, chosen, stored and removed", async () => {
    localStorage.setItem("varduna.tevoSevk.cikanKlasor", "D:\\Çıktı\\TEVO");
    const ipc = start({ tevo_sevk_olustur: () => merged });
    expect(screen.getByText("D:\\Çıktı", { selector: "p" })).not.toBeNull();
    await choose_left("C:\\Sip\\TedarikciSiparisi_1.xlsx");
    await click(button("TEVO Sevk Çıktısı Oluştur"));
    expect(ipc.of("tevo_sevk_olustur")[0]!.args.cikanDizin).toBe("D:\\Çıktı\\TEVO");

    await click(buttons("Temizle")[0]!);
    dialog_answers.push("/home/ofis/sevk");
    await click(button("Çıktı Konumu"));
    expect(ipc.of("plugin:dialog|open")[1]!.args).toEqual({
      options: { title: "TEVO çıktı klasörü seç", directory: true, multiple: false, defaultPath: "D:\\Çıktı\\TEVO" },
    });
    expect(localStorage.getItem("varduna.tevoSevk.cikanKlasor")).toBe("/home/ofis/sevk");
    expect(info_text()).toBe("Çıktı konumu: /home/ofis/sevk");
    expect(screen.getByText("/home/ofis", { selector: "p" })).not.toBeNull();

    await click(button("Seçili klasörü kaldır"));
    expect(localStorage.getItem("varduna.tevoSevk.cikanKlasor")).toBeNull();
    expect(screen.getByText("Boş bırakılırsa İndirilenler klasörüne kaydedilir.")).not.toBeNull();
    dialog_answers.push(null);
    await click(button("Çıktı Konumu"));
    expect(ipc.of("plugin:dialog|open")[2]!.args).toEqual({
      options: { title: "TEVO çıktı klasörü seç", directory: true, multiple: false },
    });
  });

  test("dialog failures show their titles", async () => {
    const console_error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    start({ "plugin:dialog|open": () => { throw "iletişim kutusu açılamadı"; } });
    await click(buttons("Dosya Seç")[0]!);
    expect(error_text()).toBe("TEVO dosyaları seçilemedi\niletişim kutusu açılamadı");
    await click(button("Çıktı Konumu"));
    expect(error_text()).toBe("TEVO çıktı klasörü seçilemedi\niletişim kutusu açılamadı");
    await click(buttons("Dosya Seç")[1]!);
    expect(error_text()).toBe("Barkod dosyası seçilemedi\niletişim kutusu açılamadı");
    expect(console_error.mock.calls.map(([line]) => line)).toEqual([
      "TEVO dosyaları seçilemedi",
      "TEVO çıktı klasörü seçilemedi",
      "Barkod dosyası seçilemedi",
    ]);
  });
});

describe("drops", () => {
  test("each zone takes its own workbooks and refuses a drop without one in its own words", async () => {
    const ipc = start();
    await waitFor(() => expect(ipc.of("plugin:event|listen")).toHaveLength(8));

    await drop("left", ["C:\\Belge.docx"]);
    expect(error_text()).toBe("Lütfen .xlsx veya .xlsm uzantılı TedarikçiSiparişi dosyası bırakın.");
    await drop("left", ["C:\\Sip\\TedarikciSiparisi_1.XLSM", "C:\\Belge.docx", "C:\\Sip\\TedarikciSiparisi_1.XLSM"]);
    expect(error_text()).toBe("");
    expect(info_text()).toBe("1 yeni dosya eklendi");
    await choose_left("C:\\Sip\\TedarikciSiparisi_2.xlsx");
    await drop("left", ["C:\\Sip\\TedarikciSiparisi_1.XLSM"]);
    expect(info_text()).toBe("1 dosya eklendi."); // nothing new: the info text stays
    expect(within(zones()[0]!).getAllByRole("listitem")).toHaveLength(2);
    expect(within(zones()[1]!).queryAllByRole("listitem")).toHaveLength(0);

    await drop("right", ["C:\\Belge.docx"]);
    expect(error_text()).toBe("Lütfen .xlsx veya .xlsm uzantılı dosya bırakın.");
    await drop("right", ["C:\\Sevk\\tevo_20260105.xlsx"]);
    expect(within(zones()[1]!).getAllByRole("listitem")).toHaveLength(1);
    expect(error_text()).toBe("Lütfen .xlsx veya .xlsm uzantılı dosya bırakın."); // a right drop changes nothing else
    expect(screen.getByText("1 dosya")).not.toBeNull();
  });
});

describe("label half", () => {
  const label_handlers = (log: string[]): Handlers => ({
    tevo_barkod_olustur_cmd: ({ cikanKlasor }) => `3 satır işlendi\nKlasör: ${String(cikanKlasor)}`,
    tevo_barkod_test_cmd: ({ cikanKlasor }) => `1 satır işlendi\nKlasör: ${String(cikanKlasor)}`,
    barkod_onizle_cmd: ({ dosya }) => `${String(dosya)}\\onizleme.png`,
    barkod_yazdir_cmd: ({ yazici, dosya }) => {
      log.push(`${String(yazici)} <- ${String(dosya)}`);
      return "6 etiket yazdırıldı";
    },
  });

  test("labels, preview and test print use the first workbook; printing waits for made labels", async () => {
    const printed: string[] = [];
    const ipc = start(label_handlers(printed));
    await waitFor(() => expect(picker().textContent).toContain("Zebra ZD420"));
    await choose_right("C:\\Sevk\\tevo_1.xlsx", "D:\\Baska\\tevo_2.xlsx");
    expect(button("Barkod Yazdır").disabled).toBe(true);

    await click(button("Önizleme için tıklayın"));
    expect(ipc.of("tevo_barkod_test_cmd")[0]!.args).toEqual({ sevkDosya: "C:\\Sevk\\tevo_1.xlsx", cikanKlasor: "C:\\Sevk\\barkod_preview" });
    expect(ipc.of("barkod_onizle_cmd")[0]!.args).toEqual({ dosya: "C:\\Sevk\\barkod_preview" });
    const picture = screen.getByAltText("Barkod önizleme") as HTMLImageElement;
    expect(picture.getAttribute("src")).toBe(`varduna-file://localhost/${encodeURIComponent("C:\\Sevk\\barkod_preview\\onizleme.png")}`);
    expect(label_status()).toBe("");

    await click(button("Test Baskı (1 etiket)"));
    expect(ipc.of("tevo_barkod_test_cmd")[1]!.args.cikanKlasor).toBe("C:\\Sevk\\barkod_test_cikti");
    expect(printed).toEqual(["Zebra ZD420 <- C:\\Sevk\\barkod_test_cikti"]);
    expect(label_status()).toBe("1 satır işlendi\nKlasör: C:\\Sevk\\barkod_test_cikti\n6 etiket yazdırıldı");
    expect(button("Barkod Yazdır").disabled).toBe(true);

    await click(button("Etiketleri Oluştur"));
    expect(ipc.of("tevo_barkod_olustur_cmd")[0]!.args).toEqual({ sevkDosya: "C:\\Sevk\\tevo_1.xlsx", cikanKlasor: "C:\\Sevk\\barkod_cikti" });
    expect(label_status()).toBe("3 satır işlendi\nKlasör: C:\\Sevk\\barkod_cikti");

    await choose_right("E:\\Yeni\\tevo_3.xlsx");
    await click(button("Barkod Yazdır"));
    expect(printed[1]).toBe("Zebra ZD420 <- C:\\Sevk\\barkod_cikti");
    expect(label_status()).toBe("3 satır işlendi\nKlasör: C:\\Sevk\\barkod_cikti\nYazıcıya gönderiliyor: Zebra ZD420\n6 etiket yazdırıldı");

    // "Temizle" forgets the files, the folder and the status; the next file comes first
    await click(buttons("Temizle")[1]!);
    expect(label_status()).toBe("");
    expect(screen.queryByAltText("Barkod önizleme")).toBeNull();
    await choose_right("D:\\Baska\\tevo_2.xlsx");
    expect(button("Barkod Yazdır").disabled).toBe(true);
    expect(screen.getByAltText("Barkod önizleme")).not.toBeNull(); // the held picture shows again
    await click(button("Etiketleri Oluştur"));
    expect(ipc.of("tevo_barkod_olustur_cmd")[1]!.args).toEqual({ sevkDosya: "D:\\Baska\\tevo_2.xlsx", cikanKlasor: "D:\\Baska\\barkod_cikti" });
  });

  test("a workbook under a POSIX path gets its label folders with \"/\"", async () => {
    const ipc = start(label_handlers([]));
    await choose_right("/home/ofis/sevk/tevo_1.xlsx");
    await click(button("Etiketleri Oluştur"));
    expect(ipc.of("tevo_barkod_olustur_cmd")[0]!.args.cikanKlasor).toBe("/home/ofis/sevk/barkod_cikti");
  });

  test.each([
    ["Etiketleri Oluştur", "tevo_barkod_olustur_cmd", "Barkod oluşturulamadı\nExcel açılamadı", ""],
    ["Önizleme için tıklayın", "barkod_onizle_cmd", "Önizleme başarısız\nExcel açılamadı", ""],
    ["Test Baskı (1 etiket)", "barkod_yazdir_cmd", "Test baskı başarısız\nExcel açılamadı",
      "1 satır işlendi\nKlasör: C:\\Sevk\\barkod_test_cikti\nYazıcıya gönderiliyor: Zebra ZD420"],
  ])("a failure of %s shows its title and no console line", async (name, command, text, status) => {
    const console_error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    start({ ...label_handlers([]), [command]: () => { throw "Excel açılamadı"; } });
    await waitFor(() => expect(picker().textContent).toContain("Zebra ZD420"));
    await choose_right("C:\\Sevk\\tevo_1.xlsx");
    await click(button(name));
    expect(error_text()).toBe(text);
    expect(label_status()).toBe(status);
    expect(console_error).not.toHaveBeenCalled();
    expect(button("Etiketleri Oluştur").disabled).toBe(false);
  });

  test("a failed print keeps what was sent in the status", async () => {
    start({ ...label_handlers([]), barkod_yazdir_cmd: () => { throw "yazıcı kapalı"; } });
    await waitFor(() => expect(picker().textContent).toContain("Zebra ZD420"));
    await choose_right("C:\\Sevk\\tevo_1.xlsx");
    await click(button("Etiketleri Oluştur"));
    await click(button("Barkod Yazdır"));
    expect(error_text()).toBe("Yazdırma başarısız\nyazıcı kapalı");
    expect(label_status()).toBe("3 satır işlendi\nKlasör: C:\\Sevk\\barkod_cikti\nYazıcıya gönderiliyor: Zebra ZD420");
  });

  test("choosing label files clears the shipment result card and the error", async () => {
    start({ tevo_sevk_olustur: () => merged, dosya_ac: () => { throw "yok"; } });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await choose_left("C:\\Sip\\TedarikciSiparisi_1.xlsx");
    await click(button("TEVO Sevk Çıktısı Oluştur"));
    expect(document.querySelector("[data-result]")).not.toBeNull();
    expect(error_text()).not.toBe("");
    await choose_right("C:\\Sevk\\tevo_1.xlsx");
    expect(document.querySelector("[data-result]")).toBeNull();
    expect(error_text()).toBe("");
  });

  test("one busy flag: a running merge holds the label buttons; the right Temizle and the preview stay usable", async () => {
    let finish: (value: ShipmentResult) => void = () => undefined;
    const ipc = start({
      tevo_sevk_olustur: () => new Promise<ShipmentResult>((resolve) => (finish = resolve)),
      ...label_handlers([]),
    });
    await waitFor(() => expect(picker().textContent).toContain("Zebra ZD420"));
    await choose_left("C:\\Sip\\TedarikciSiparisi_1.xlsx");
    await choose_right("C:\\Sevk\\tevo_1.xlsx");
    await click(button("TEVO Sevk Çıktısı Oluştur"));
    expect(button("TEVO sevk çıktısı oluşturuluyor").disabled).toBe(true);
    expect(buttons("Temizle")[0]!.disabled).toBe(true);
    expect(button("Etiketleri Oluştur").disabled).toBe(true);
    expect(button("Test Baskı (1 etiket)").disabled).toBe(true);
    expect(buttons("Temizle")[1]!.disabled).toBe(false);
    await click(button("Önizleme için tıklayın"));
    expect(ipc.of("barkod_onizle_cmd")).toHaveLength(1);
    // the preview ended the shared flag before the merge did
    expect(button("TEVO Sevk Çıktısı Oluştur").disabled).toBe(false);
    await act(async () => finish({ ...merged, toplam_dosya: 0 }));
    expect(document.querySelector("[data-result]")).not.toBeNull();
  });
});

// Enter on a focused button is its click.
describe("keyboard focus", () => {
  const answers: Handlers = {
    tevo_sevk_olustur: () => merged,
    tevo_barkod_olustur_cmd: () => "3 satır işlendi",
    tevo_barkod_test_cmd: () => "1 satır işlendi",
    barkod_yazdir_cmd: () => "6 etiket yazdırıldı",
  };

  test.each([
    ["TEVO Sevk Çıktısı Oluştur", "tevo_sevk_olustur"],
    ["Etiketleri Oluştur", "tevo_barkod_olustur_cmd"],
    ["Test Baskı (1 etiket)", "tevo_barkod_test_cmd"],
    ["Barkod Yazdır", "barkod_yazdir_cmd"],
  ])("%s keeps the focus while it works and ignores presses until it is done", async (name, cmd) => {
    const held: Array<() => void> = [];
    let holding = false;
    const ipc = start({
      ...answers,
      [cmd]: (args) => (holding ? new Promise((resolve) => held.push(() => resolve(answers[cmd]!(args)))) : answers[cmd]!(args)),
    });
    await waitFor(() => expect(picker().textContent).toContain("Zebra ZD420"));
    await choose_left("C:\\Sip\\TedarikciSiparisi_1.xlsx");
    await choose_right("C:\\Sevk\\tevo_1.xlsx");
    await click(button("Etiketleri Oluştur")); // so that "Barkod Yazdır" has labels to print
    const target = button(name);
    const calls_before = ipc.of(cmd).length;
    holding = true;
    target.focus();

    await click(target);
    expect(keeps_focus(target)).toBe(true);
    expect(target.getAttribute("aria-disabled")).toBe("true");
    await click(target);
    expect(ipc.of(cmd)).toHaveLength(calls_before + 1);
    await act(async () => held.shift()!());
    expect(keeps_focus(target)).toBe(true);
    expect(target.hasAttribute("aria-disabled")).toBe(false);
  });

  test("the left Temizle keeps the focus after emptying its list; once the focus moves on it leaves the Tab order", async () => {
    start();
    await choose_left("C:\\Sip\\TedarikciSiparisi_1.xlsx");
    const clear = buttons("Temizle")[0]!;
    clear.focus();
    await click(clear);
    expect(screen.getAllByText("Henüz dosya seçilmedi.")).toHaveLength(2);
    expect(keeps_focus(clear)).toBe(true);
    expect(clear.getAttribute("aria-disabled")).toBe("true");
    act(() => button("Çıktı Konumu").focus());
    expect(clear.disabled).toBe(true);
  });

  test("removing the output folder hands the focus to the Çıktı Konumu button", async () => {
    localStorage.setItem("varduna.tevoSevk.cikanKlasor", "D:\\Sevk");
    start();
    const remove = button("Seçili klasörü kaldır");
    remove.focus();
    await click(remove);
    expect(screen.queryByRole("button", { name: "Seçili klasörü kaldır" })).toBeNull();
    expect(document.activeElement).toBe(button("Çıktı Konumu"));
  });
});

describe("printer picker", () => {
  test("chooses the first printer, shows each state and lists again on a choice", async () => {
    let answer_later: (list: PrinterInfo[]) => void = () => undefined;
    let calls = 0;
    const ipc = start({
      yazici_listele_cmd: () => {
        calls += 1;
        return calls === 1 ? printers : new Promise<PrinterInfo[]>((resolve) => (answer_later = resolve));
      },
    });
    await waitFor(() => expect(picker().textContent).toBe("Zebra ZD420Çevrimiçi"));
    await click(picker());
    const rows = screen.getAllByRole("option");
    expect(rows.map((row) => [row.textContent, row.getAttribute("aria-selected")])).toEqual([
      ["Zebra ZD420Çevrimiçi", "true"],
      ["Ofis LazerÇevrimdışı", "false"],
    ]);
    await click(rows[1]!);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(ipc.of("yazici_listele_cmd")).toHaveLength(2);
    expect(picker().querySelector(".animate-spin")).not.toBeNull();
    expect(picker().querySelector("[data-dot]")).toBeNull();
    await act(async () => answer_later([{ ad: "Ofis Lazer", surucu: "HP", durum: "Yok" }]));
    expect(picker().textContent).toBe("Ofis LazerÇevrimdışı");
    expect(picker().querySelector(".animate-spin")).toBeNull();

    // a press outside closes the list
    await click(picker());
    expect(screen.queryByRole("listbox")).not.toBeNull();
    await act(async () => void fireEvent.mouseDown(document.body));
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  test.each(["Enter", " "])("%j on a printer row chooses it, closes the list and hands the focus back to the picker", async (key) => {
    const ipc = start({ yazici_listele_cmd: () => printers });
    await waitFor(() => expect(picker().textContent).toBe("Zebra ZD420Çevrimiçi"));
    await click(picker());
    const row = screen.getAllByRole("option")[1]!;
    row.focus();
    expect(document.activeElement).toBe(row);
    await act(async () => void expect(fireEvent.keyDown(row, { key })).toBe(false));
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(ipc.of("yazici_listele_cmd")).toHaveLength(2);
    expect(picker().textContent).toBe("Ofis LazerÇevrimdışı");
    expect(document.activeElement).toBe(picker());
  });

  test("from the keyboard: the list opens on the chosen printer, Up, Down, Home and End move, Escape closes it back on the picker", async () => {
    const three = [...printers, { ad: "Depo Etiket", surucu: "ZDesigner", durum: "Normal" }];
    start({ yazici_listele_cmd: () => three });
    await waitFor(() => expect(picker().textContent).toBe("Zebra ZD420Çevrimiçi"));
    await click(picker());
    await click(screen.getAllByRole("option")[1]!);
    expect(picker().textContent).toBe("Ofis LazerÇevrimdışı");

    picker().focus();
    await click(picker());
    const rows = screen.getAllByRole("option");
    const focused_row = () => rows.indexOf(document.activeElement as HTMLElement);
    expect(focused_row()).toBe(1);
    for (const [key, row] of [["ArrowDown", 2], ["ArrowDown", 2], ["ArrowUp", 1], ["Home", 0], ["ArrowUp", 0], ["End", 2]] as const) {
      expect(fireEvent.keyDown(document.activeElement!, { key }), key).toBe(false); // the page does not scroll
      expect(focused_row(), key).toBe(row);
    }
    // One Tab stop in the list: the row moved to last.
    expect(rows.map((row) => row.tabIndex)).toEqual([-1, -1, 0]);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(picker());
    expect(picker().textContent).toBe("Ofis LazerÇevrimdışı");
  });

  // jsdom has no Tab movement of its own: the key's default action is the browser's move.
  test.each([
    ["Tab", false],
    ["Shift+Tab", true],
  ])("%s from the list closes it; the key moves on from the picker button", async (_key, shiftKey) => {
    start({ yazici_listele_cmd: () => printers });
    await waitFor(() => expect(picker().textContent).toBe("Zebra ZD420Çevrimiçi"));
    picker().focus();
    await click(picker());
    expect(document.activeElement).toBe(screen.getAllByRole("option")[0]);
    const moves_on = fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(picker());
    expect(moves_on).toBe(!shiftKey); // Tab goes on past the picker; Shift+Tab stops on it
  });

  test.each([
    ["an empty list", () => []],
    ["a failed list call", () => { throw "PowerShell bulunamadı"; }],
  ])("%s leaves \"Yazıcı seçin\" and both print buttons disabled, without an error", async (_name, list) => {
    start({ yazici_listele_cmd: list, tevo_barkod_olustur_cmd: () => "tamam" });
    expect(picker().textContent).toContain("Yazıcılar yükleniyor");
    await waitFor(() => expect(picker().textContent).toBe("Yazıcı seçin"));
    await choose_right("C:\\Sevk\\tevo_1.xlsx");
    await click(button("Etiketleri Oluştur"));
    expect(button("Test Baskı (1 etiket)").disabled).toBe(true);
    expect(button("Barkod Yazdır").disabled).toBe(true);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

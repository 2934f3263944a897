import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { default_answer, install_fake_ipc, remove_fake_ipc, type IpcMessage } from "../native/fake_ipc";
import type { SlipResult } from "../native";
import { keeps_focus } from "../shared/focus_check";
import { storage_keys } from "../shared/storage";
import { ProductionSlipPage, default_history_folder, default_product_workbook } from "./ProductionSlipPage";

type Handler = (args: Record<string, unknown>) => unknown;

const kargo = "C:\\Users\\ofis\\Desktop\\kargo 17.12.xlsx";
const urun = "D:\\Varduna\\urun_bilgileri.xlsx";
const output = "C:\\Users\\ofis\\Downloads\\Üretim 17.12.2026.xlsx";

const reply = (over: Partial<SlipResult> = {}): SlipResult => ({
  basarili: true,
  mesaj: "Üretim çıktısı hazır",
  cikan_dosya: output,
  gecmis_dosya: `${default_history_folder}\\Üretim 17.12.2026.xlsx`,
  toplam_satir: 12,
  eksik_kodlar: [],
  ...over,
});

// Every native call answers from `handlers` (a throw is a rejection); files "exist" when listed.
function start(handlers: Record<string, Handler> = {}, existing: string[] = [urun]) {
  const all: Record<string, Handler> = {
    dosya_var_mi: ({ dosya }) => existing.includes(dosya as string),
    uretim_fisi_olustur: () => reply(),
    ...handlers,
  };
  const ipc = install_fake_ipc((message: IpcMessage) => {
    const handler = all[message.cmd];
    return handler ? handler(message.args) : default_answer(message);
  });
  const view = render(<ProductionSlipPage />);
  return { ipc, view };
}

const inputs = () => within(screen.getByRole("region", { name: "Girdiler" }));
const button = (name: string) => screen.getByRole("button", { name });
const click = (name: string) => fireEvent.click(button(name));
const red_box = () => document.querySelector(".mono-status-error pre")?.textContent ?? null;
const notice = () => document.querySelector(".fixed.top-5")?.textContent ?? null;
const commands = (ipc: ReturnType<typeof install_fake_ipc>) =>
  ipc.calls.filter((c) => !c.cmd.startsWith("plugin:event")).map((c) => c.cmd);

async function ready(ipc: ReturnType<typeof install_fake_ipc>) {
  await waitFor(() => expect(ipc.of("plugin:event|listen")).toHaveLength(4));
  await act(async () => {});
}

async function choose_kargo(ipc: ReturnType<typeof install_fake_ipc>) {
  await ready(ipc);
  act(() => window.__varduna_event!("varduna://drag-drop", { paths: [kargo], position: { x: 0, y: 0 } }));
}

let console_error: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  localStorage.clear();
  console_error = vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  localStorage.clear();
});

describe("product workbook discovery", () => {
  test("a stored workbook that exists is shown and kept", async () => {
    localStorage.setItem(storage_keys.product_workbook, urun);
    const { ipc } = start();
    await screen.findByText("urun_bilgileri.xlsx");
    expect(ipc.of("dosya_var_mi")).toEqual([{ cmd: "dosya_var_mi", args: { dosya: urun } }]);
    expect(localStorage.getItem(storage_keys.product_workbook)).toBe(urun);
  });

  test("a stored workbook now missing is forgotten; the next start tries the default and stores it", async () => {
    localStorage.setItem(storage_keys.product_workbook, "E:\\eski\\urun_bilgileri.xlsx");
    const first = start({}, [default_product_workbook]);
    await waitFor(() => expect(localStorage.getItem(storage_keys.product_workbook)).toBeNull());
    expect(screen.getByText("urun_bilgileri.xlsx konumu saklanır ve her üretim çıktısında kullanılır.")).not.toBeNull();
    expect(first.ipc.of("dosya_var_mi")).toHaveLength(1);
    cleanup();

    const second = start({}, [default_product_workbook]);
    await waitFor(() => expect(localStorage.getItem(storage_keys.product_workbook)).toBe(default_product_workbook));
    expect(second.ipc.of("dosya_var_mi")[0]?.args).toEqual({ dosya: default_product_workbook });
    expect(screen.getByText("urun_bilgileri.xlsx")).not.toBeNull();
  });

  test("a failed check is a console line and leaves the field empty; the default is never removed", async () => {
    const { ipc } = start({
      dosya_var_mi: () => {
        throw new Error("erişim yok");
      },
    });
    await waitFor(() =>
      expect(console_error).toHaveBeenCalledWith("urun_bilgileri.xlsx konumu kontrol edilemedi", default_product_workbook, "erişim yok"),
    );
    expect(ipc.of("dosya_var_mi")).toHaveLength(1);
    expect(screen.getByText("urun_bilgileri.xlsx konumu saklanır ve her üretim çıktısında kullanılır.")).not.toBeNull();
  });

  test("a choice made while the check runs is not overwritten by it", async () => {
    localStorage.setItem(storage_keys.product_workbook, "E:\\eski\\urun_bilgileri.xlsx");
    let answer: (value: boolean) => void = () => undefined;
    start({
      dosya_var_mi: () => new Promise<boolean>((done) => (answer = done)),
      "plugin:dialog|open": () => ["D:\\yeni\\urun_bilgileri.xlsx"],
    });
    click("Konum Seç");
    await waitFor(() => expect(localStorage.getItem(storage_keys.product_workbook)).toBe("D:\\yeni\\urun_bilgileri.xlsx"));
    await act(async () => answer(false));
    expect(localStorage.getItem(storage_keys.product_workbook)).toBe("D:\\yeni\\urun_bilgileri.xlsx");
    expect(screen.getByText("D:\\yeni")).not.toBeNull();
  });
});

describe("choosing inputs", () => {
  test("the three dialogs: options, first path of a list, stored values and notices", async () => {
    const answers: unknown[] = [[kargo, "C:\\ikinci.xlsx"], "D:\\yeni\\urun_bilgileri.xlsx", "E:\\yedek", null];
    const { ipc } = start({ "plugin:dialog|open": () => answers.shift() });
    await ready(ipc);

    click("Dosya Seç");
    await waitFor(() => expect(inputs().getByText("kargo 17.12.xlsx")).not.toBeNull());
    expect(notice()).toBe("Kargo dosyası seçildikargo 17.12.xlsx");
    click("Konum Seç");
    await waitFor(() => expect(notice()).toBe("Ürün bilgileri konumu kaydedildiurun_bilgileri.xlsx"));
    expect(localStorage.getItem(storage_keys.product_workbook)).toBe("D:\\yeni\\urun_bilgileri.xlsx");
    click("Geçmiş Klasör");
    await waitFor(() => expect(notice()).toBe("Geçmiş klasörü seçildiE:\\yedek"));
    expect(localStorage.getItem(storage_keys.slip_history_folder)).toBe("E:\\yedek");
    click("Geçmiş Klasör"); // cancelled: nothing changes
    await waitFor(() => expect(ipc.of("plugin:dialog|open")).toHaveLength(4));
    expect(localStorage.getItem(storage_keys.slip_history_folder)).toBe("E:\\yedek");

    expect(ipc.of("plugin:dialog|open").map((c) => c.args.options)).toEqual([
      { title: "Kargo listesini seç", multiple: false, filters: [{ name: "Excel dosyaları", extensions: ["xlsx", "xlsm"] }] },
      { title: "urun_bilgileri.xlsx dosyasını seç", multiple: false, filters: [{ name: "urun_bilgileri.xlsx", extensions: ["xlsx"] }] },
      { title: "Geçmiş yedek klasörü seç", directory: true, multiple: false, defaultPath: default_history_folder },
      { title: "Geçmiş yedek klasörü seç", directory: true, multiple: false, defaultPath: "E:\\yedek" },
    ]);
  });

  test("a failed dialog shows its title and the native message in the red box and a notice", async () => {
    const { ipc } = start({
      "plugin:dialog|open": () => {
        throw new Error("Pencere açılamadı");
      },
    });
    await ready(ipc);
    for (const [name, title] of [
      ["Dosya Seç", "Kargo dosyası seçme hatası"],
      ["Konum Seç", "Ürün bilgileri dosyası seçme hatası"],
      ["Geçmiş Klasör", "Geçmiş klasörü seçme hatası"],
    ] as const) {
      click(name);
      await waitFor(() => expect(red_box()).toBe(`${title}\nPencere açılamadı`));
      expect(notice()).toBe(`${title}Pencere açılamadı`);
      expect(console_error).toHaveBeenCalledWith(title, "Pencere açılamadı");
    }
  });

  test.each([
    ["a .csv and a .XLSM: the workbook is chosen", ["C:\\a.csv", "C:\\Liste.XLSM", "C:\\b.xlsx"], "Liste.XLSM"],
    ["only a folder and other files: refused", ["C:\\klasor", "C:\\a.csv"], null],
  ])("drop %s", async (_name, paths, chosen) => {
    const { ipc } = start();
    await ready(ipc);
    act(() => window.__varduna_event!("varduna://drag-drop", { paths, position: { x: 0, y: 0 } }));
    if (chosen !== null) {
      expect(inputs().getByText(chosen)).not.toBeNull();
      expect(red_box()).toBeNull();
      expect(notice()).toBe(`Kargo dosyası seçildi${chosen}`);
    } else {
      const sentence = "Lütfen .xlsx veya .xlsm uzantılı bir kargo listesi bırakın.";
      expect(red_box()).toBe(sentence);
      expect(notice()).toBe(`Excel dosyası gerekli${sentence}`);
      expect(screen.getByText("Alıcı, Ürün Adı ve İlçe başlıklarını içeren Excel dosyası beklenir.")).not.toBeNull();
    }
  });

  test("remove buttons empty the rows and forget the stored values", async () => {
    localStorage.setItem(storage_keys.product_workbook, urun);
    localStorage.setItem(storage_keys.slip_history_folder, "E:\\yedek");
    const { ipc } = start();
    await screen.findByText("urun_bilgileri.xlsx");
    await choose_kargo(ipc);
    expect(button("Excel Oluştur").hasAttribute("disabled")).toBe(false);
    const removes = screen.getAllByRole("button", { name: "Seçili dosyayı kaldır" });
    expect(removes).toHaveLength(3);
    // Each remove button goes away with its path; the focus goes to the row's own button.
    for (const [index, row_button] of ["Dosya Seç", "Konum Seç", "Geçmiş Klasör"].entries()) {
      removes[index]!.focus();
      fireEvent.click(removes[index]!);
      expect(document.activeElement).toBe(button(row_button));
    }
    expect(screen.queryAllByRole("button", { name: "Seçili dosyayı kaldır" })).toHaveLength(0);
    expect(localStorage.getItem(storage_keys.product_workbook)).toBeNull();
    expect(localStorage.getItem(storage_keys.slip_history_folder)).toBeNull();
    expect(screen.getByText(`Yedek kopyanın kaydedileceği klasör. Boş bırakılırsa varsayılan konum kullanılır (${default_history_folder}).`)).not.toBeNull();
    expect(button("Excel Oluştur").hasAttribute("disabled")).toBe(true);
  });
});

describe("producing the slip", () => {
  beforeEach(() => localStorage.setItem(storage_keys.product_workbook, urun));

  test("main road: command, card, history, clipboard, then open", async () => {
    const { ipc } = start({ uretim_fisi_olustur: () => reply({ eksik_kodlar: ["TV-12", "ZX 9"] }) });
    await screen.findByText("urun_bilgileri.xlsx");
    expect(button("Excel Oluştur").hasAttribute("disabled")).toBe(true);
    await choose_kargo(ipc);
    click("Excel Oluştur");
    await waitFor(() => expect(notice()).toBe("Dosya panoya kopyalandıDosya Gezgini'nde Ctrl+V ile yapıştırabilirsiniz."));
    await waitFor(() => expect(ipc.of("plugin:opener|open_path")).toHaveLength(1));

    expect(ipc.of("uretim_fisi_olustur")[0]?.args).toEqual({ kargoDosya: kargo, urunDosya: urun, gecmisDizin: null });
    expect(commands(ipc)).toEqual(["dosya_var_mi", "uretim_fisi_olustur", "dosyayi_panoya_kopyala", "plugin:opener|open_path"]);
    expect(ipc.of("dosyayi_panoya_kopyala")[0]?.args).toEqual({ dosya: output });
    expect(ipc.of("plugin:opener|open_path")[0]?.args).toEqual({ path: output });

    const card = within(screen.getByRole("region", { name: "Sonuç" }));
    expect(card.getByText("Üretim çıktısı hazır")).not.toBeNull();
    expect(card.getByText("12 sipariş işlendi. Lazer, Delik, Paketleme, Aksesuar ve CAK sayfaları hazırlandı.")).not.toBeNull();
    expect(card.getByText("Eksik ürün kodları (2)")).not.toBeNull();
    expect(card.getByText('Bu kodlar Excel\'de "???" olarak işaretlendi. urun_bilgileri.xlsx dosyasına ekleyip tekrar çalıştırın.')).not.toBeNull();
    expect(card.getAllByRole("listitem").map((li) => li.textContent)).toEqual(["TV-12", "ZX 9"]);
    expect(card.queryByText("Tüm ürün kodları başarıyla eşleştirildi.")).toBeNull();

    const stored = JSON.parse(localStorage.getItem(storage_keys.output_history)!);
    expect(stored).toHaveLength(1);
    expect(stored[0].dosya).toBe(output);
    expect(stored[0].id).toBe(`${Date.parse(stored[0].createdAt)}-${output}`);
    const history = within(screen.getByRole("region", { name: "Geçmiş çıktılar" }));
    expect(history.getByText("1 dosya")).not.toBeNull();
    expect(button("Excel Oluştur").hasAttribute("disabled")).toBe(false);
  });

  test("busy: the main button shows the spinner text and is disabled until the reply", async () => {
    let answer: (value: SlipResult) => void = () => undefined;
    localStorage.setItem(storage_keys.slip_history_folder, "E:\\yedek");
    const { ipc } = start({ uretim_fisi_olustur: () => new Promise((done) => (answer = done)) });
    await screen.findByText("urun_bilgileri.xlsx");
    await choose_kargo(ipc);
    click("Excel Oluştur");
    await waitFor(() => expect(button("Oluşturuluyor").hasAttribute("disabled")).toBe(true));
    fireEvent.click(button("Oluşturuluyor"));
    expect(ipc.of("uretim_fisi_olustur")).toHaveLength(1);
    expect(ipc.of("uretim_fisi_olustur")[0]?.args.gecmisDizin).toBe("E:\\yedek");
    await act(async () => answer(reply()));
    await waitFor(() => expect(button("Excel Oluştur").hasAttribute("disabled")).toBe(false));
    expect(screen.getByText("Tüm ürün kodları başarıyla eşleştirildi.")).not.toBeNull();
  });

  test("from the keyboard the main button keeps the focus while busy and ignores presses until the reply", async () => {
    let answer: (value: SlipResult) => void = () => undefined;
    const { ipc } = start({ uretim_fisi_olustur: () => new Promise((done) => (answer = done)) });
    await screen.findByText("urun_bilgileri.xlsx");
    await choose_kargo(ipc);
    const main = button("Excel Oluştur");
    main.focus();
    fireEvent.click(main); // Enter on a focused button is its click
    await waitFor(() => expect(main.textContent).toBe("Oluşturuluyor"));
    expect(keeps_focus(main)).toBe(true);
    expect(main.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(main);
    expect(ipc.of("uretim_fisi_olustur")).toHaveLength(1);
    await act(async () => answer(reply()));
    await waitFor(() => expect(main.textContent).toBe("Excel Oluştur"));
    expect(keeps_focus(main)).toBe(true);
  });

  test("nothing new: only the amber card; history, clipboard and opening untouched", async () => {
    const { ipc } = start({
      uretim_fisi_olustur: () => reply({ mesaj: "Yeni sipariş yok", cikan_dosya: "", gecmis_dosya: "", toplam_satir: 0 }),
    });
    await screen.findByText("urun_bilgileri.xlsx");
    await choose_kargo(ipc);
    click("Excel Oluştur");
    const card = within(await screen.findByRole("region", { name: "Sonuç" }));
    expect(card.getByRole("heading").textContent).toBe("Yeni sipariş yok");
    expect(card.queryByText("Oluşturulan dosyalar")).toBeNull();
    await act(async () => {});
    expect(commands(ipc)).toEqual(["dosya_var_mi", "uretim_fisi_olustur"]);
    expect(localStorage.getItem(storage_keys.output_history)).toBeNull();
    expect(screen.getByText("Henüz oluşturulmuş çıktı yok.")).not.toBeNull();
  });

  test("the same output path twice leaves one entry, on top, with the new time; a full list drops its oldest", async () => {
    const old = Array.from({ length: 30 }, (_, i) => ({
      id: `${i}-C:\\eski${i}.xlsx`,
      dosya: `C:\\eski${i}.xlsx`,
      createdAt: new Date(Date.UTC(2026, 0, 1, 0, 0, i)).toISOString(),
    }));
    localStorage.setItem(storage_keys.output_history, JSON.stringify(old));
    const { ipc } = start({ uretim_fisi_olustur: () => reply({ cikan_dosya: output }) });
    await screen.findByText("urun_bilgileri.xlsx");
    await choose_kargo(ipc);
    click("Excel Oluştur");
    await waitFor(() => expect(ipc.of("plugin:opener|open_path")).toHaveLength(1));
    let stored = JSON.parse(localStorage.getItem(storage_keys.output_history)!);
    expect(stored).toHaveLength(30);
    expect(stored[0].dosya).toBe(output);
    expect(stored[29].dosya).toBe("C:\\eski28.xlsx"); // the oldest went
    const first_time = stored[0].createdAt;

    await act(async () => new Promise((r) => setTimeout(r, 5)));
    click("Excel Oluştur");
    await waitFor(() => expect(ipc.of("plugin:opener|open_path")).toHaveLength(2));
    await waitFor(() => expect(JSON.parse(localStorage.getItem(storage_keys.output_history)!)[0].createdAt).not.toBe(first_time));
    stored = JSON.parse(localStorage.getItem(storage_keys.output_history)!);
    expect(stored).toHaveLength(30);
    expect(stored.filter((e: { dosya: string }) => e.dosya === output)).toHaveLength(1);
    expect(stored[1].dosya).toBe("C:\\eski0.xlsx");
    expect(stored[29].dosya).toBe("C:\\eski28.xlsx");
    const panel = within(screen.getByRole("region", { name: "Geçmiş çıktılar" }));
    expect(panel.getByText("30 dosya")).not.toBeNull();
  });

  test("a failed command: its title and native message; a failed copy still opens and keeps card and entry", async () => {
    const message = "Ürün bilgileri dosyası bulunamadı.\nDosya: D:\\Varduna\\urun_bilgileri.xlsx";
    let fail_command = true;
    const { ipc } = start({
      uretim_fisi_olustur: () => {
        if (fail_command) throw new Error(message);
        return reply();
      },
      dosyayi_panoya_kopyala: () => {
        throw new Error("Pano meşgul");
      },
      "plugin:opener|open_path": () => {
        throw new Error("İzin yok");
      },
    });
    await screen.findByText("urun_bilgileri.xlsx");
    await choose_kargo(ipc);
    click("Excel Oluştur");
    await waitFor(() => expect(red_box()).toBe(`Üretim çıktısı oluşturulamadı\n${message}`));
    expect(notice()).toBe(`Üretim çıktısı oluşturulamadı${message}`);
    expect(screen.queryByRole("region", { name: "Sonuç" })).toBeNull();
    expect(button("Excel Oluştur").hasAttribute("disabled")).toBe(false);

    fail_command = false;
    click("Excel Oluştur");
    await waitFor(() => expect(red_box()).toBe("Excel dosyası otomatik açılamadı\nİzin yok"));
    expect(console_error).toHaveBeenCalledWith("Dosya panoya kopyalanamadı", "Pano meşgul");
    expect(ipc.of("plugin:opener|open_path")).toHaveLength(1);
    expect(screen.getByRole("region", { name: "Sonuç" })).not.toBeNull();
    expect(JSON.parse(localStorage.getItem(storage_keys.output_history)!)).toHaveLength(1);
  });

  test("a reply after the screen is gone still copies, opens and records, without a card", async () => {
    let answer: (value: SlipResult) => void = () => undefined;
    const { ipc, view } = start({ uretim_fisi_olustur: () => new Promise((done) => (answer = done)) });
    await screen.findByText("urun_bilgileri.xlsx");
    await choose_kargo(ipc);
    click("Excel Oluştur");
    await waitFor(() => expect(ipc.of("uretim_fisi_olustur")).toHaveLength(1));
    view.unmount();
    await act(async () => answer(reply()));
    await waitFor(() => expect(ipc.of("plugin:opener|open_path")).toHaveLength(1));
    expect(ipc.of("dosyayi_panoya_kopyala")).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem(storage_keys.output_history)!)[0].dosya).toBe(output);
    expect(document.body.textContent).toBe("");
  });
});

describe("output history", () => {
  test("stored entries load (malformed ones left out) and open or show their file", async () => {
    localStorage.setItem(
      storage_keys.output_history,
      JSON.stringify([
        { id: "1-C:\\a\\bir.xlsx", dosya: "C:\\a\\bir.xlsx", createdAt: new Date(2026, 11, 17, 8, 5, 0).toISOString() },
        { id: "2-C:\\a\\iki.xlsx", dosya: "C:\\a\\iki.xlsx" },
      ]),
    );
    const { ipc } = start({
      "plugin:opener|reveal_item_in_dir": () => {
        throw new Error("Gezgin açılamadı");
      },
    });
    const panel = within(screen.getByRole("region", { name: "Geçmiş çıktılar" }));
    expect(panel.getByText("1 dosya")).not.toBeNull();
    expect(panel.getByText("bir.xlsx")).not.toBeNull();
    expect(panel.getByText("17.12.2026 08:05:00")).not.toBeNull();
    expect(panel.queryByText("iki.xlsx")).toBeNull();

    fireEvent.click(panel.getByRole("button", { name: "Excel'de Aç" }));
    await waitFor(() => expect(notice()).toBe("Dosya açılıyorbir.xlsx"));
    expect(ipc.of("plugin:opener|open_path")[0]?.args).toEqual({ path: "C:\\a\\bir.xlsx" });
    fireEvent.click(panel.getByRole("button", { name: "Klasörde Göster" }));
    await waitFor(() => expect(red_box()).toBe("Dosya klasörde gösterilemedi\nGezgin açılamadı"));
    expect(ipc.of("plugin:opener|reveal_item_in_dir")[0]?.args).toEqual({ paths: ["C:\\a\\bir.xlsx"] });
  });

  test("a stored text that is not JSON loads as the empty list", () => {
    localStorage.setItem(storage_keys.output_history, "{bozuk");
    start();
    expect(screen.getByText("Henüz oluşturulmuş çıktı yok.")).not.toBeNull();
  });
});

// "Üretim Çıktısı": the day's kargo list, the product workbook and the history folder in, the
// production slip workbook out (on the clipboard and opened), plus the slips made on this computer.
import { useEffect, useRef, useState, type ReactNode, type Ref, type RefObject } from "react";
import { FileSpreadsheet, FolderOpen, LoaderCircle, Plus } from "lucide-react";
import {
  dosya_var_mi,
  dosyayi_panoya_kopyala,
  open_dialog,
  open_path,
  reveal_item_in_dir,
  uretim_fisi_olustur,
  type OpenDialogOptions,
  type SlipResult,
} from "../native";
import { ActionButton } from "../shared/ActionButton";
import { describe_error_with_cause } from "../shared/describe_error";
import { use_drop_zone } from "../shared/drop_zone";
import { ErrorBox } from "../shared/ErrorBox";
import { is_excel_path, path_file_name } from "../shared/paths";
import {
  read_output_history,
  read_stored,
  storage_keys,
  write_output_history,
  write_stored,
  type OutputHistoryEntry,
} from "../shared/storage";
import { Toast, make_toast, type ToastKind, type ToastMessage } from "../shared/Toast";
import { add_output_history } from "./output_history";
import { PathDisplay } from "./PathDisplay";
import { ResultCard } from "./ResultCard";
import { OutputHistoryPanel } from "./OutputHistoryPanel";

export const default_product_workbook = "G:\\Drive'ım\\Varduna\\urun_bilgileri.xlsx";
export const default_history_folder = "G:\\Drive'ım\\Varduna\\ÜRETİM\\geçmiş";

const drop_refusal = "Lütfen .xlsx veya .xlsm uzantılı bir kargo listesi bırakın.";

const save_failed = {
  product: "urun_bilgileri.xlsx konumu kaydedilemedi",
  folder: "Geçmiş klasörü konumu kaydedilemedi",
  history: "Geçmiş çıktılar kaydedilemedi",
} as const;

const dialogs = {
  kargo: {
    title: "Kargo listesini seç",
    multiple: false,
    filters: [{ name: "Excel dosyaları", extensions: ["xlsx", "xlsm"] }],
  },
  product: {
    title: "urun_bilgileri.xlsx dosyasını seç",
    multiple: false,
    filters: [{ name: "urun_bilgileri.xlsx", extensions: ["xlsx"] }],
  },
} satisfies Record<string, OpenDialogOptions>;

// A dialog answering with a list gives its first path; a cancelled one gives nothing.
function first_path(answer: string | string[] | null): string | null {
  if (Array.isArray(answer)) return answer[0] ?? null;
  return answer === "" ? null : answer;
}

function InputRow({
  zone_ref,
  highlighted = false,
  button,
  button_ref,
  on_choose,
  children,
}: {
  zone_ref?: Ref<HTMLDivElement>;
  highlighted?: boolean;
  button: ReactNode;
  button_ref: RefObject<HTMLButtonElement | null>;
  on_choose: () => void;
  children: ReactNode;
}) {
  return (
    <div
      ref={zone_ref}
      data-drag-over={highlighted || undefined}
      className={`flex flex-col gap-3 rounded-2xl p-1 transition-colors sm:flex-row sm:items-stretch ${
        highlighted ? "bg-neutral-900/5 outline-2 outline-neutral-900" : ""
      }`}
    >
      <button
        ref={button_ref}
        type="button"
        onClick={on_choose}
        className="flex w-full shrink-0 items-center justify-center gap-2 rounded-xl border-2 border-dashed border-neutral-300 px-3 py-3 text-sm font-medium hover:border-neutral-900 sm:w-40"
      >
        {button}
      </button>
      <div
        className={`flex min-h-14 min-w-0 flex-1 items-center rounded-xl border px-4 py-2 ${
          highlighted ? "border-neutral-900" : "border-neutral-200"
        }`}
      >
        {children}
      </div>
    </div>
  );
}

export function ProductionSlipPage() {
  const [kargo, set_kargo] = useState("");
  const [product, set_product] = useState("");
  const [history_folder, set_history_folder] = useState(() => read_stored(storage_keys.slip_history_folder));
  const [busy, set_busy] = useState(false);
  const [result, set_result] = useState<SlipResult | null>(null);
  const [error_text, set_error_text] = useState("");
  const [notice, set_notice] = useState<ToastMessage | null>(null);
  const [history, set_history] = useState<OutputHistoryEntry[]>(read_output_history);

  const alive = useRef(true);
  const busy_ref = useRef(false);
  const history_ref = useRef(history);
  // Set once the user chooses or removes the product workbook: the start-up check then keeps out.
  const product_touched = useRef(false);
  const kargo_zone = useRef<HTMLDivElement | null>(null);
  const choose_buttons = {
    kargo: useRef<HTMLButtonElement | null>(null),
    product: useRef<HTMLButtonElement | null>(null),
    history_folder: useRef<HTMLButtonElement | null>(null),
  };

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const notify = (kind: ToastKind, title: string, detail?: string) => {
    if (alive.current) set_notice(make_toast(kind, title, detail));
  };

  const report_failure = (title: string, error: unknown) => {
    const text = describe_error_with_cause(error);
    console.error(title, error);
    if (!alive.current) return;
    set_error_text(`${title}\n${text}`);
    set_notice(make_toast("error", title, text));
  };

  // The stored product workbook, else the default one, when the file is there.
  useEffect(() => {
    const stored = read_stored(storage_keys.product_workbook);
    const candidate = stored !== "" ? stored : default_product_workbook;
    let found = false;
    dosya_var_mi({ dosya: candidate })
      .then(
        (exists) => {
          found = exists === true;
        },
        (error: unknown) => console.error("urun_bilgileri.xlsx konumu kontrol edilemedi", candidate, error),
      )
      .then(() => {
        if (!alive.current || product_touched.current) return;
        if (found) {
          set_product(candidate);
          write_stored(storage_keys.product_workbook, candidate, save_failed.product);
        } else {
          set_product("");
          if (candidate === stored) write_stored(storage_keys.product_workbook, "", save_failed.product);
        }
      });
  }, []);

  const choose_kargo_path = (path: string) => {
    set_kargo(path);
    set_result(null);
    set_error_text("");
    notify("success", "Kargo dosyası seçildi", path_file_name(path));
  };

  const drag_over = use_drop_zone(kargo_zone, (paths) => {
    const path = paths.find(is_excel_path);
    if (path !== undefined) {
      choose_kargo_path(path);
      return;
    }
    set_error_text(drop_refusal);
    notify("info", "Excel dosyası gerekli", drop_refusal);
  });

  const choose_kargo = async () => {
    try {
      const path = first_path(await open_dialog(dialogs.kargo));
      if (path !== null && alive.current) choose_kargo_path(path);
    } catch (error) {
      report_failure("Kargo dosyası seçme hatası", error);
    }
  };

  const choose_product = async () => {
    try {
      const path = first_path(await open_dialog(dialogs.product));
      if (path === null || !alive.current) return;
      product_touched.current = true;
      set_product(path);
      write_stored(storage_keys.product_workbook, path, save_failed.product);
      set_result(null);
      set_error_text("");
      notify("success", "Ürün bilgileri konumu kaydedildi", path_file_name(path));
    } catch (error) {
      report_failure("Ürün bilgileri dosyası seçme hatası", error);
    }
  };

  const choose_history_folder = async () => {
    try {
      const path = first_path(
        await open_dialog({
          title: "Geçmiş yedek klasörü seç",
          directory: true,
          multiple: false,
          defaultPath: history_folder !== "" ? history_folder : default_history_folder,
        }),
      );
      if (path === null || !alive.current) return;
      set_history_folder(path);
      write_stored(storage_keys.slip_history_folder, path, save_failed.folder);
      notify("success", "Geçmiş klasörü seçildi", path);
    } catch (error) {
      report_failure("Geçmiş klasörü seçme hatası", error);
    }
  };

  const remove_kargo = () => {
    set_kargo("");
    set_result(null);
    set_error_text("");
  };

  const remove_product = () => {
    product_touched.current = true;
    set_product("");
    write_stored(storage_keys.product_workbook, "", save_failed.product);
    set_result(null);
    set_error_text("");
  };

  const remove_history_folder = () => {
    set_history_folder("");
    write_stored(storage_keys.slip_history_folder, "", save_failed.folder);
  };

  const remember_output = (path: string) => {
    // A screen already gone adds to the stored list as it stands now.
    const next = add_output_history(alive.current ? history_ref.current : read_output_history(), path);
    history_ref.current = next;
    if (alive.current) set_history(next);
    write_output_history(next, save_failed.history);
  };

  const produce = async () => {
    if (busy_ref.current || kargo === "" || product === "") return;
    busy_ref.current = true;
    set_busy(true);
    set_error_text("");
    set_result(null);
    try {
      const reply = await uretim_fisi_olustur({
        kargoDosya: kargo,
        urunDosya: product,
        gecmisDizin: history_folder !== "" ? history_folder : null,
      });
      if (alive.current) set_result(reply);
      const output = reply.cikan_dosya;
      if (output) {
        remember_output(output);
        try {
          await dosyayi_panoya_kopyala({ dosya: output });
          notify("success", "Dosya panoya kopyalandı", "Dosya Gezgini'nde Ctrl+V ile yapıştırabilirsiniz.");
        } catch (error) {
          report_failure("Dosya panoya kopyalanamadı", error);
        }
        try {
          await open_path(output);
        } catch (error) {
          report_failure("Excel dosyası otomatik açılamadı", error);
        }
      }
    } catch (error) {
      report_failure("Üretim çıktısı oluşturulamadı", error);
    } finally {
      busy_ref.current = false;
      if (alive.current) set_busy(false);
    }
  };

  const open_output = async (path: string) => {
    try {
      await open_path(path);
      notify("info", "Dosya açılıyor", path_file_name(path));
    } catch (error) {
      report_failure("Excel dosyası açılamadı", error);
    }
  };

  const reveal_output = async (path: string) => {
    try {
      await reveal_item_in_dir(path);
      notify("info", "Klasörde gösteriliyor", path_file_name(path));
    } catch (error) {
      report_failure("Dosya klasörde gösterilemedi", error);
    }
  };

  const can_produce = kargo !== "" && product !== "" && !busy;

  return (
    <div className="mx-auto flex max-w-[56rem] flex-col gap-5">
      <section aria-label="Girdiler" className="mono-panel flex flex-col gap-3 p-5">
        <InputRow
          zone_ref={kargo_zone}
          highlighted={drag_over}
          button_ref={choose_buttons.kargo}
          on_choose={() => void choose_kargo()}
          button={
            <>
              <Plus aria-hidden className="size-4" />
              Dosya Seç
            </>
          }
        >
          <PathDisplay
            path={kargo}
            empty_text="Alıcı, Ürün Adı ve İlçe başlıklarını içeren Excel dosyası beklenir."
            on_remove={remove_kargo}
            focus_after_remove={choose_buttons.kargo}
          />
        </InputRow>
        <InputRow
          button_ref={choose_buttons.product}
          on_choose={() => void choose_product()}
          button={
            <>
              <FileSpreadsheet aria-hidden className="size-4" />
              Konum Seç
            </>
          }
        >
          <PathDisplay
            path={product}
            empty_text="urun_bilgileri.xlsx konumu saklanır ve her üretim çıktısında kullanılır."
            on_remove={remove_product}
            focus_after_remove={choose_buttons.product}
          />
        </InputRow>
        <InputRow
          button_ref={choose_buttons.history_folder}
          on_choose={() => void choose_history_folder()}
          button={
            <>
              <FolderOpen aria-hidden className="size-4" />
              Geçmiş Klasör
            </>
          }
        >
          <PathDisplay
            path={history_folder}
            empty_text={`Yedek kopyanın kaydedileceği klasör. Boş bırakılırsa varsayılan konum kullanılır (${default_history_folder}).`}
            on_remove={remove_history_folder}
            focus_after_remove={choose_buttons.history_folder}
          />
        </InputRow>
        <ActionButton
          disabled={!can_produce}
          onClick={() => void produce()}
          className="mono-primary-button mt-1 flex items-center justify-center gap-2 rounded-xl px-4 py-3 font-semibold"
        >
          {busy ? (
            <>
              <LoaderCircle aria-hidden className="size-5 animate-spin" />
              Oluşturuluyor
            </>
          ) : (
            <>
              <FileSpreadsheet aria-hidden className="size-5" />
              Excel Oluştur
            </>
          )}
        </ActionButton>
      </section>

      <ErrorBox text={error_text} icon />

      {result?.basarili === true && <ResultCard result={result} on_open={open_output} on_reveal={reveal_output} />}

      <OutputHistoryPanel entries={history} on_open={open_output} on_reveal={reveal_output} />

      <Toast message={notice} on_close={() => set_notice(null)} />
    </div>
  );
}

// Right half: label documents from a shipment workbook, one preview label, and printing. Every
// label operation works on the first listed workbook.
import { useRef, useState } from "react";
import { Eye, Printer, Tags } from "lucide-react";
import {
  barkod_onizle_cmd,
  barkod_yazdir_cmd,
  local_file_url,
  open_dialog,
  tevo_barkod_olustur_cmd,
  tevo_barkod_test_cmd,
} from "../native";
import { ActionButton } from "../shared/ActionButton";
import { describe_error } from "../shared/describe_error";
import { use_drop_zone } from "../shared/drop_zone";
import { is_excel_path } from "../shared/paths";
import { FileDropZone, append_new, dialog_paths } from "./FileDropZone";
import { label_folder } from "./label_paths";
import { PanelHeading } from "./PanelHeading";
import { PrinterPicker, use_printers } from "./PrinterPicker";
import type { SharedState } from "./TevoOrdersPage";

export function LabelPanel({ shared }: { shared: SharedState }) {
  const { busy, set_busy, set_error, set_result } = shared;
  const [files, set_files] = useState<string[]>([]);
  const [folder, set_folder] = useState("");
  const [status, set_status] = useState("");
  const [picture, set_picture] = useState("");
  const printers = use_printers();
  const printer = printers.chosen;
  const zone = useRef<HTMLDivElement>(null);
  const first = files[0];

  const drag_over = use_drop_zone(
    zone,
    (paths) => {
      const dropped = paths.filter(is_excel_path);
      if (dropped.length === 0) set_error("Lütfen .xlsx veya .xlsm uzantılı dosya bırakın.");
      else set_files((list) => append_new(list, dropped));
    },
    { failure_line: "Barkod sürükle-bırak dinleyicisi başlatılamadı" },
  );

  const choose_files = async () => {
    try {
      const paths = dialog_paths(
        await open_dialog({
          title: "Barkod için TEVO dosyası seç",
          multiple: true,
          filters: [{ name: "Excel", extensions: ["xlsx", "xlsm"] }],
        }),
      );
      if (paths.length === 0) return;
      set_files((list) => append_new(list, paths));
      set_result(null);
      set_error("");
    } catch (e) {
      console.error("Barkod dosyası seçilemedi", e);
      set_error(`Barkod dosyası seçilemedi\n${describe_error(e)}`);
    }
  };

  const clear = () => {
    set_files([]);
    set_folder("");
    set_status("");
  };

  // Runs one label operation under the shared busy flag; a failure goes to the red box.
  const run = async (title: string, operation: () => Promise<void>) => {
    set_busy(true);
    try {
      await operation();
    } catch (e) {
      set_error(`${title}\n${describe_error(e)}`);
    } finally {
      set_busy(false);
    }
  };

  const make_labels = (workbook: string) =>
    run("Barkod oluşturulamadı", async () => {
      set_error("");
      set_status("");
      const target = label_folder(workbook, "barkod_cikti");
      const reply = await tevo_barkod_olustur_cmd({ sevkDosya: workbook, cikanKlasor: target });
      set_folder(target);
      set_status(reply);
    });

  const preview = (workbook: string) =>
    run("Önizleme başarısız", async () => {
      set_picture("");
      const target = label_folder(workbook, "barkod_preview");
      await tevo_barkod_test_cmd({ sevkDosya: workbook, cikanKlasor: target });
      set_picture(local_file_url(await barkod_onizle_cmd({ dosya: target })));
    });

  const test_print = (workbook: string) =>
    run("Test baskı başarısız", async () => {
      set_error("");
      set_status("Test etiketi hazırlanıyor...");
      const target = label_folder(workbook, "barkod_test_cikti");
      const made = await tevo_barkod_test_cmd({ sevkDosya: workbook, cikanKlasor: target });
      set_status(`${made}\nYazıcıya gönderiliyor: ${printer}`);
      const printed = await barkod_yazdir_cmd({ yazici: printer, dosya: target });
      set_status(`${made}\n${printed}`);
    });

  const print_labels = () =>
    run("Yazdırma başarısız", async () => {
      set_error("");
      const sending = `Yazıcıya gönderiliyor: ${printer}`;
      set_status((text) => (text === "" ? sending : `${text}\n${sending}`));
      const printed = await barkod_yazdir_cmd({ yazici: printer, dosya: folder });
      set_status((text) => `${text}\n${printed}`);
    });

  return (
    <div className="flex min-w-0 flex-col gap-4">
      <div className="mono-panel space-y-4 p-5">
        <PanelHeading title="TEVO Barkod Çıktısı" count={files.length}>
          TEVO dosyasından barkod etiketi yazdırın.
        </PanelHeading>
        <FileDropZone
          ref={zone}
          files={files}
          drag_over={drag_over}
          clear_disabled={files.length === 0}
          on_choose={() => void choose_files()}
          on_clear={clear}
        />
        <PrinterPicker printers={printers} />
        {status !== "" && (
          <p
            data-label-status
            className="rounded-2xl border border-emerald-200 bg-emerald-50 px-4 py-3 text-sm break-words text-emerald-800 dark:border-emerald-900 dark:bg-emerald-950/40 dark:text-emerald-200"
          >
            {status}
          </p>
        )}
      </div>

      {first !== undefined && (
        <button
          type="button"
          onClick={() => void preview(first)}
          className="mono-surface flex min-h-32 w-full cursor-pointer flex-col items-center justify-center gap-2 rounded-2xl border-2 border-dashed border-neutral-300 p-4"
        >
          {picture !== "" ? (
            <img src={picture} alt="Barkod önizleme" className="max-h-[16rem] max-w-full object-contain" />
          ) : (
            <>
              <Eye aria-hidden className="size-6 text-neutral-400" />
              <span className="text-sm text-neutral-500">Önizleme için tıklayın</span>
            </>
          )}
        </button>
      )}

      <div className="mono-panel space-y-2.5 p-5">
        <ActionButton
          onClick={() => first !== undefined && void make_labels(first)}
          disabled={first === undefined || busy}
          className="mono-primary-button flex w-full items-center justify-center gap-2 rounded-xl px-4 py-3 font-semibold"
        >
          <Tags aria-hidden className="size-4" />
          Etiketleri Oluştur
        </ActionButton>
        <ActionButton
          onClick={() => first !== undefined && void test_print(first)}
          disabled={first === undefined || printer === "" || busy}
          className="flex w-full items-center justify-center gap-2 rounded-xl border border-red-500 bg-transparent px-4 py-3 font-semibold text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-950/40 disabled:cursor-not-allowed disabled:opacity-50"
        >
          Test Baskı (1 etiket)
        </ActionButton>
        <ActionButton
          onClick={() => void print_labels()}
          disabled={folder === "" || printer === "" || busy}
          className="flex w-full items-center justify-center gap-2 rounded-xl bg-neutral-900 px-4 py-3 font-semibold text-white hover:bg-black disabled:cursor-not-allowed disabled:opacity-50"
        >
          <Printer aria-hidden className="size-4" />
          Barkod Yazdır
        </ActionButton>
      </div>
    </div>
  );
}

// Left half: merges the customer's supplier-order workbooks into one shipment workbook.
import { useRef, useState } from "react";
import { CircleAlert, CircleCheck, Folder, FolderCheck, LoaderCircle, X } from "lucide-react";
import {
  dosya_ac,
  dosyayi_panoya_kopyala,
  open_dialog,
  reveal_item_in_dir,
  tevo_sevk_olustur,
  type ShipmentResult,
} from "../native";
import { ActionButton } from "../shared/ActionButton";
import { ErrorBox } from "../shared/ErrorBox";
import { describe_error } from "../shared/describe_error";
import { use_drop_zone } from "../shared/drop_zone";
import { is_excel_path } from "../shared/paths";
import { read_stored, storage_keys, write_stored } from "../shared/storage";
import { FileDropZone, append_new, dialog_paths } from "./FileDropZone";
import { folder_of } from "./label_paths";
import { PanelHeading } from "./PanelHeading";
import type { SharedState } from "./TevoOrdersPage";

// Sets the red box's text and writes the console line of a failed operation.
function failure(shared: SharedState, title: string, console_line: string, error: unknown) {
  console.error(console_line, error);
  shared.set_error(`${title}\n${describe_error(error)}`);
}

export function ShipmentPanel({ shared }: { shared: SharedState }) {
  const { busy, set_busy, error, set_error, result, set_result } = shared;
  const [files, set_files] = useState<string[]>([]);
  const [output_folder, set_output_folder] = useState(() => read_stored(storage_keys.shipment_output_folder));
  const [info, set_info] = useState("");
  const zone = useRef<HTMLDivElement>(null);
  const folder_button = useRef<HTMLButtonElement>(null);

  const drag_over = use_drop_zone(zone, (paths) => {
    const dropped = paths.filter(is_excel_path);
    if (dropped.length === 0) {
      set_error("Lütfen .xlsx veya .xlsm uzantılı TedarikçiSiparişi dosyası bırakın.");
      return;
    }
    const next = append_new(files, dropped);
    const added = next.length - files.length;
    set_files(next);
    if (added > 0) set_info(`${added} yeni dosya eklendi`);
    set_result(null);
    set_error("");
  });

  const choose_files = async () => {
    try {
      const paths = dialog_paths(
        await open_dialog({
          title: "TEVO Tedarikçi Siparişi dosyalarını seç",
          multiple: true,
          filters: [{ name: "TEVO tedarikçi siparişleri", extensions: ["xlsx"] }],
        }),
      );
      if (paths.length === 0) return;
      set_files((list) => append_new(list, paths));
      set_result(null);
      set_error("");
      set_info(`${paths.length} dosya eklendi.`);
    } catch (e) {
      failure(shared, "TEVO dosyaları seçilemedi", "TEVO dosyaları seçilemedi", e);
    }
  };

  const clear = () => {
    set_files([]);
    set_result(null);
    set_error("");
    set_info("");
  };

  const store_folder = (folder: string) => {
    set_output_folder(folder);
    write_stored(storage_keys.shipment_output_folder, folder, "TEVO çıktı klasörü kaydedilemedi");
  };

  const choose_folder = async () => {
    try {
      const [folder] = dialog_paths(
        await open_dialog({
          title: "TEVO çıktı klasörü seç",
          directory: true,
          multiple: false,
          ...(output_folder === "" ? {} : { defaultPath: output_folder }),
        }),
      );
      if (folder === undefined) return;
      store_folder(folder);
      set_info(`Çıktı konumu: ${folder}`);
    } catch (e) {
      failure(shared, "TEVO çıktı klasörü seçilemedi", "TEVO çıktı klasörü seçilemedi", e);
    }
  };

  const open_output = async (file: string) => {
    try {
      await dosya_ac({ dosya: file });
      return true;
    } catch (e) {
      failure(shared, "TEVO çıktısı Excel'de açılamadı", "TEVO çıktısı açılamadı", e);
      return false;
    }
  };

  const merge = async () => {
    set_busy(true);
    set_error("");
    set_info("");
    set_result(null);
    try {
      const reply = await tevo_sevk_olustur({ dosyalar: files, cikanDizin: output_folder === "" ? null : output_folder });
      set_result(reply);
      set_info(reply.mesaj);
      if (reply.toplam_dosya > 0) {
        try {
          await dosyayi_panoya_kopyala({ dosya: reply.cikan_dosya });
          set_info(`${reply.mesaj}. Çıktı panoya kopyalandı ve Excel'de açılıyor.`);
        } catch (e) {
          failure(shared, "TEVO çıktısı panoya kopyalanamadı", "TEVO çıktısı panoya kopyalanamadı", e);
        }
        await open_output(reply.cikan_dosya);
      }
    } catch (e) {
      failure(shared, "TEVO sevk çıktısı oluşturulamadı", "TEVO sevk çıktısı oluşturulamadı", e);
    } finally {
      set_busy(false);
    }
  };

  const open_in_excel = async (file: string) => {
    if (await open_output(file)) set_info("Dosya Excel'de açılıyor.");
  };

  const show_in_folder = async (file: string) => {
    try {
      await reveal_item_in_dir(file);
      set_info("Dosya klasörde gösteriliyor.");
    } catch (e) {
      failure(shared, "TEVO çıktısı klasörde gösterilemedi", "TEVO çıktısı klasörde gösterilemedi", e);
    }
  };

  return (
    <div className="flex min-w-0 flex-col gap-4">
      <div className="mono-panel p-5">
        <PanelHeading title="TEVO Sevk Çıktısı" count={files.length > 0 ? files.length : null} spaced>
          TedarikciSiparisi_*.xlsx dosyalarını tek bir TEVO-SEVK-CIKTI.xlsx dosyasında toplar.
        </PanelHeading>
        <FileDropZone
          ref={zone}
          files={files}
          drag_over={drag_over}
          clear_disabled={files.length === 0 || busy}
          on_choose={() => void choose_files()}
          on_clear={clear}
        />
        <div className="mt-4 flex items-stretch gap-2">
          <button
            ref={folder_button}
            type="button"
            onClick={() => void choose_folder()}
            className="mono-secondary-button flex shrink-0 items-center gap-2 rounded-xl border-dashed px-4 py-2.5 text-sm font-medium"
          >
            <Folder aria-hidden className="size-4" />
            Çıktı Konumu
          </button>
          <div className="mono-surface flex min-w-0 flex-1 items-center gap-2.5 rounded-xl border border-neutral-200 px-3 py-2">
            {output_folder === "" ? (
              <p className="text-xs text-neutral-500">Boş bırakılırsa İndirilenler klasörüne kaydedilir.</p>
            ) : (
              <>
                <FolderCheck aria-hidden className="size-4 shrink-0 text-emerald-600" />
                <div className="min-w-0 flex-1">
                  <p className="text-sm font-semibold break-all">{folder_of(output_folder)}</p>
                  <p className="text-xs break-all text-neutral-500">{output_folder}</p>
                </div>
                <button
                  type="button"
                  aria-label="Seçili klasörü kaldır"
                  title="Kaldır"
                  onClick={() => {
                    // The button goes away with the folder: the focus goes to the row's own button.
                    folder_button.current?.focus();
                    store_folder("");
                  }}
                  className="shrink-0 rounded-lg p-1 text-neutral-500 hover:bg-neutral-100 hover:text-neutral-900"
                >
                  <X aria-hidden className="size-4" />
                </button>
              </>
            )}
          </div>
        </div>
      </div>

      <div className="mono-panel p-5">
        <ActionButton
          onClick={() => void merge()}
          disabled={files.length === 0 || busy}
          className="mono-primary-button flex w-full items-center justify-center gap-2 rounded-xl px-4 py-3 font-semibold"
        >
          {busy ? (
            <>
              <LoaderCircle aria-hidden className="size-4 animate-spin" />
              TEVO sevk çıktısı oluşturuluyor
            </>
          ) : (
            "TEVO Sevk Çıktısı Oluştur"
          )}
        </ActionButton>
      </div>

      {info !== "" && result === null && (
        <div role="status" className="mono-status-success rounded-2xl px-4 py-3 text-sm">
          {info}
        </div>
      )}

      <ErrorBox text={error} />

      {result !== null && <ResultCard result={result} on_open={open_in_excel} on_reveal={show_in_folder} />}
    </div>
  );
}

function ResultCard({
  result,
  on_open,
  on_reveal,
}: {
  result: ShipmentResult;
  on_open: (file: string) => Promise<void>;
  on_reveal: (file: string) => Promise<void>;
}) {
  const merged = result.toplam_dosya > 0;
  return (
    <div data-result={merged ? "merged" : "nothing"} className="mono-panel overflow-hidden">
      <div className={`flex items-center gap-2.5 px-5 py-3 text-white ${merged ? "bg-emerald-600" : "bg-amber-500"}`}>
        {merged ? <CircleCheck aria-hidden className="size-5 shrink-0" /> : <CircleAlert aria-hidden className="size-5 shrink-0" />}
        <h3 className="font-semibold">{result.mesaj}</h3>
      </div>
      {merged && (
        <div className="space-y-3 p-5">
          <p className="font-mono text-xs break-all text-neutral-600">{result.cikan_dosya}</p>
          <div className="flex gap-2">
            <button
              type="button"
              onClick={() => void on_open(result.cikan_dosya)}
              className="mono-primary-button rounded-xl px-4 py-2 text-sm font-semibold"
            >
              Excel'de Aç
            </button>
            <button
              type="button"
              onClick={() => void on_reveal(result.cikan_dosya)}
              className="mono-secondary-button rounded-xl px-4 py-2 text-sm font-medium"
            >
              Klasörde Göster
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

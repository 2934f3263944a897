// A drop zone of either half: the file buttons, the list of chosen workbooks and, while files are
// dragged over it, an overlay.
import { forwardRef } from "react";
import { FileSpreadsheet, Plus, Trash2 } from "lucide-react";
import { ActionButton } from "../shared/ActionButton";
import { path_file_name } from "../shared/paths";

interface FileDropZoneProps {
  files: string[];
  drag_over: boolean;
  clear_disabled: boolean;
  on_choose: () => void;
  on_clear: () => void;
}

export const FileDropZone = forwardRef<HTMLDivElement, FileDropZoneProps>(function FileDropZone(
  { files, drag_over, clear_disabled, on_choose, on_clear },
  ref,
) {
  return (
    <div
      ref={ref}
      data-drag-over={drag_over}
      className={`relative rounded-2xl p-1 transition-colors ${drag_over ? "bg-emerald-50 ring-2 ring-emerald-500 dark:bg-emerald-950/40" : ""}`}
    >
      <div className="flex gap-2">
        <button
          type="button"
          onClick={on_choose}
          className="mono-secondary-button flex flex-1 items-center justify-center gap-2 rounded-xl border-dashed px-4 py-2.5 text-sm font-medium"
        >
          <Plus aria-hidden className="size-4" />
          Dosya Seç
        </button>
        <ActionButton
          onClick={on_clear}
          disabled={clear_disabled}
          className="mono-secondary-button flex items-center gap-2 rounded-xl px-4 py-2.5 text-sm font-medium disabled:opacity-50"
        >
          <Trash2 aria-hidden className="size-4" />
          Temizle
        </ActionButton>
      </div>
      <div className="mono-surface mt-3 max-h-64 overflow-y-auto rounded-xl border border-neutral-200 p-2">
        {files.length === 0 ? (
          <p className="px-2 py-3 text-sm text-neutral-500">Henüz dosya seçilmedi.</p>
        ) : (
          <ul className="space-y-1">
            {files.map((file) => (
              <li key={file} className="flex min-w-0 items-center gap-2.5 rounded-lg px-2 py-1.5">
                <FileSpreadsheet aria-hidden className="size-4 shrink-0 text-emerald-600" />
                <div className="min-w-0 flex-1">
                  <p className="truncate text-sm font-medium">{path_file_name(file)}</p>
                  <p className="truncate text-xs text-neutral-500">{file}</p>
                </div>
              </li>
            ))}
          </ul>
        )}
      </div>
      {drag_over && (
        <div className="pointer-events-none absolute inset-0 flex items-center justify-center rounded-2xl bg-emerald-50/90 text-sm font-semibold text-emerald-700 dark:bg-emerald-950/90 dark:text-emerald-300">
          Dosyaları buraya bırakın
        </div>
      )}
    </div>
  );
});

// The list followed by the paths not yet in it, each kept at its first place.
export function append_new(list: readonly string[], paths: readonly string[]): string[] {
  const result = [...list];
  for (const path of paths) if (!result.includes(path)) result.push(path);
  return result;
}

// A dialog answers nothing, one path or a list of paths.
export function dialog_paths(answer: string | string[] | null): string[] {
  if (answer === null) return [];
  return Array.isArray(answer) ? answer : [answer];
}

// The slips produced on this computer, newest first.
import { ExternalLink, FolderOpen } from "lucide-react";
import { path_file_name } from "../shared/paths";
import type { OutputHistoryEntry } from "../shared/storage";
import { format_created_at } from "./output_history";

interface Props {
  entries: readonly OutputHistoryEntry[];
  on_open: (path: string) => void;
  on_reveal: (path: string) => void;
}

export function OutputHistoryPanel({ entries, on_open, on_reveal }: Props) {
  return (
    <section aria-label="Geçmiş çıktılar" className="mono-panel p-5">
      <div className="flex items-center gap-2">
        <h2 className="text-lg font-semibold">Geçmiş çıktılar</h2>
        {entries.length > 0 && (
          <span className="rounded-full bg-neutral-100 px-2 py-0.5 text-xs font-medium text-neutral-600">
            {entries.length} dosya
          </span>
        )}
      </div>
      {entries.length === 0 ? (
        <p className="mt-3 text-sm text-neutral-500">Henüz oluşturulmuş çıktı yok.</p>
      ) : (
        <ul className="mt-3 flex flex-col gap-2">
          {entries.map((entry) => (
            <li
              key={entry.id}
              className="mono-surface flex flex-wrap items-center gap-3 rounded-xl border border-neutral-200 p-3"
            >
              <div className="min-w-0 flex-1">
                <p className="truncate font-semibold">{path_file_name(entry.dosya)}</p>
                <p className="text-xs break-all text-neutral-500">{entry.dosya}</p>
                <p className="text-xs text-neutral-400">{format_created_at(entry.createdAt)}</p>
              </div>
              <div className="flex gap-2">
                <button
                  type="button"
                  onClick={() => on_open(entry.dosya)}
                  className="mono-secondary-button flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 text-sm"
                >
                  <ExternalLink aria-hidden className="size-4" />
                  Excel'de Aç
                </button>
                <button
                  type="button"
                  onClick={() => on_reveal(entry.dosya)}
                  className="mono-secondary-button flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 text-sm"
                >
                  <FolderOpen aria-hidden className="size-4" />
                  Klasörde Göster
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

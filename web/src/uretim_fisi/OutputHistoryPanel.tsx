// The slips produced on this computer, newest first.
import type { OutputHistoryEntry } from "../shared/storage";
import { format_created_at } from "./output_history";
import { SlipFile } from "./SlipFile";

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
              <SlipFile path={entry.dosya} on_open={on_open} on_reveal={on_reveal}>
                <p className="text-xs text-neutral-500">{format_created_at(entry.createdAt)}</p>
              </SlipFile>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

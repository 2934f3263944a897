// The list of slips produced on this computer, newest first.
import { output_history_limit, type OutputHistoryEntry } from "../shared/storage";

// A new entry for `dosya` goes first; an older entry with the same path gives way to it.
export function add_output_history(
  entries: readonly OutputHistoryEntry[],
  dosya: string,
  now: Date = new Date(),
): OutputHistoryEntry[] {
  const entry = { id: `${now.getTime()}-${dosya}`, dosya, createdAt: now.toISOString() };
  return [entry, ...entries.filter((old) => old.dosya !== dosya)].slice(0, output_history_limit);
}

// Local date and time as the office reads it: "17.12.2026 21:05:09".
export function format_created_at(created_at: string): string {
  const date = new Date(created_at);
  if (Number.isNaN(date.getTime())) return created_at;
  return date.toLocaleString("tr-TR", {
    day: "2-digit",
    month: "2-digit",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
  });
}

// Every value the page keeps in the web view's local storage, and the reader and writer that the
// screens use for them. Storage failures never stop the page.

export const storage_keys = {
  theme: "theme",
  auto_update: "autoUpdateEnabled",
  product_workbook: "varduna.urunBilgileriPath",
  slip_history_folder: "varduna.uretimFisi.gecmisKlasor",
  output_history: "varduna.uretimFisi.gecmisCiktilar",
  shipment_output_folder: "varduna.tevoSevk.cikanKlasor",
  report_history_folder: "varduna.rapor.gecmisKlasor",
  report_product_workbook: "varduna.rapor.urunBilgileri",
  tevo_folder: "tevoKlasor",
} as const;

export type StorageKey = (typeof storage_keys)[keyof typeof storage_keys];

export const output_history_limit = 30;

// One slip produced on this computer, newest first in the stored list.
export interface OutputHistoryEntry {
  id: string; // creation time in epoch milliseconds, "-", the path
  dosya: string;
  createdAt: string; // ISO 8601, UTC, with milliseconds
}

// The stored text, or "" when there is none or the storage fails.
export function read_stored(key: StorageKey): string {
  try {
    return window.localStorage.getItem(key) ?? "";
  } catch {
    return "";
  }
}

// Stores a non-empty value and removes the key for an empty one; a failure is one console line.
export function write_stored(key: StorageKey, value: string, failure_line: string): void {
  try {
    if (value === "") window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch (error) {
    console.error(failure_line, error);
  }
}

function is_history_entry(value: unknown): value is OutputHistoryEntry {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.id === "string" && typeof entry.dosya === "string" && typeof entry.createdAt === "string";
}

// The stored output history: well-formed entries only, at most 30; anything unreadable is empty.
export function read_output_history(): OutputHistoryEntry[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(read_stored(storage_keys.output_history));
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter(is_history_entry)
    .slice(0, output_history_limit)
    .map(({ id, dosya, createdAt }) => ({ id, dosya, createdAt }));
}

export function write_output_history(entries: OutputHistoryEntry[], failure_line: string): void {
  write_stored(storage_keys.output_history, JSON.stringify(entries.slice(0, output_history_limit)), failure_line);
}

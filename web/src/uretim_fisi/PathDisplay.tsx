// The path box of an input row: the chosen path, or the row's empty-state text.
import type { RefObject } from "react";
import { CircleCheck, X } from "lucide-react";
import { path_file_name, path_parent } from "../shared/paths";

export function PathDisplay({
  path,
  empty_text,
  on_remove,
  focus_after_remove,
}: {
  path: string;
  empty_text: string;
  on_remove: () => void;
  // The control that takes the focus when the remove button goes away with the path (the row's
  // choose button), so that the focus does not fall to the page's body.
  focus_after_remove: RefObject<HTMLElement | null>;
}) {
  if (path === "") return <p className="w-full text-sm text-neutral-600">{empty_text}</p>;
  return (
    <div className="flex w-full min-w-0 items-center gap-3">
      <CircleCheck aria-hidden className="size-5 shrink-0 text-emerald-600" />
      <div className="min-w-0 flex-1">
        <p className="truncate font-semibold" title={path}>
          {path_file_name(path)}
        </p>
        <p className="truncate text-xs text-neutral-500">{path_parent(path)}</p>
      </div>
      <button
        type="button"
        aria-label="Seçili dosyayı kaldır"
        title="Kaldır"
        onClick={() => {
          focus_after_remove.current?.focus();
          on_remove();
        }}
        className="shrink-0 rounded-lg p-1 text-neutral-500 hover:bg-neutral-100 hover:text-neutral-900"
      >
        <X aria-hidden className="size-4" />
      </button>
    </div>
  );
}

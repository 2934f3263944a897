// A produced slip as the screen lists it: its name and path, and the buttons that open it in Excel
// or show it in its folder.
import type { ReactNode } from "react";
import { ExternalLink, FolderOpen } from "lucide-react";
import { path_file_name } from "../shared/paths";

interface Props {
  path: string;
  on_open: (path: string) => void;
  on_reveal: (path: string) => void;
  /// The latest result's buttons are larger and the opening one is the primary action.
  prominent?: boolean;
  /// Lines under the path (e.g. when the slip was made).
  children?: ReactNode;
}

export function SlipFile({ path, on_open, on_reveal, prominent = false, children }: Props) {
  const open_class = prominent
    ? "mono-primary-button flex items-center gap-2 rounded-xl px-3 py-2 text-sm"
    : "mono-secondary-button flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 text-sm";
  const reveal_class = prominent
    ? "mono-secondary-button flex items-center gap-2 rounded-xl px-3 py-2 text-sm"
    : "mono-secondary-button flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 text-sm";
  return (
    <>
      <div className="min-w-0 flex-1">
        <p className="truncate font-semibold">{path_file_name(path)}</p>
        <p className="text-xs break-all text-neutral-500">{path}</p>
        {children}
      </div>
      <div className="flex gap-2">
        <button type="button" onClick={() => on_open(path)} className={open_class}>
          <ExternalLink aria-hidden className="size-4" />
          Excel'de Aç
        </button>
        <button type="button" onClick={() => on_reveal(path)} className={reveal_class}>
          <FolderOpen aria-hidden className="size-4" />
          Klasörde Göster
        </button>
      </div>
    </>
  );
}

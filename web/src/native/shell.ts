// Operations of the shell's plug-ins that the page uses.
import { invoke } from "./transport";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

// Null when the user cancels, else one path or, with `multiple`, a list of paths.
export const open_dialog = (options: OpenDialogOptions) =>
  invoke<string | string[] | null>("plugin:dialog|open", { options });

// Opens a path with its associated program.
export async function open_path(path: string): Promise<void> {
  await invoke<unknown>("plugin:opener|open_path", { path });
}

// Shows the item selected in the system's file manager.
export async function reveal_item_in_dir(path: string): Promise<void> {
  await invoke<unknown>("plugin:opener|reveal_item_in_dir", { paths: [path] });
}

export async function restart_app(): Promise<void> {
  await invoke<unknown>("plugin:process|restart", {});
}

// The address under which the shell serves a local file to the page (the label preview picture).
export function local_file_url(path: string): string {
  const base = (typeof window === "undefined" ? undefined : window.__varduna_file_base) ?? "varduna-file://localhost/";
  return `${base}${encodeURIComponent(path)}`;
}

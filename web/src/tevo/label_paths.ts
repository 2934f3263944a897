// The label folders lie next to the shipment workbook. The office's Windows paths keep their
// backslashes; a path in the "/" form (an absolute POSIX path, or one without any backslash) is
// cut and joined at "/", where a backslash is an ordinary character of a file name.
import { path_parent } from "../shared/paths";

export type LabelFolderName = "barkod_cikti" | "barkod_preview" | "barkod_test_cikti";

function is_slash_path(path: string): boolean {
  return path.startsWith("/") || !path.includes("\\");
}

// The folder that holds the file, written with the path's own separator.
export function folder_of(path: string): string {
  if (!is_slash_path(path)) return path_parent(path);
  const cut = path.lastIndexOf("/");
  return cut < 0 ? "" : path.slice(0, cut);
}

// A sub-folder beside the file. A bare file name gets a bare folder name, beside it in the working
// folder, rather than one at the root of the drive: the generator empties the folder it is given.
export function label_folder(workbook: string, name: LabelFolderName): string {
  if (is_slash_path(workbook)) return workbook.slice(0, workbook.lastIndexOf("/") + 1) + name;
  return `${path_parent(workbook)}\\${name}`;
}

// Path texts as the office writes them (Windows paths, either separator).

const separators = /[\\/]/;

export function path_file_name(path: string): string {
  const segments = path.split(separators);
  const last = segments[segments.length - 1] ?? "";
  return last === "" ? path : last;
}

export function path_parent(path: string): string {
  return path.split(separators).slice(0, -1).join("\\");
}

export function is_excel_path(path: string): boolean {
  return /\.(xlsx|xlsm)$/i.test(path);
}

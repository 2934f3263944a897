import { expect, test } from "vitest";
import { is_excel_path, path_file_name, path_parent } from "./paths";

test.each([
  ["C:\\Users\\ali\\kargo.xlsx", "kargo.xlsx", "C:\\Users\\ali"],
  ["G:/Drive'ım/Varduna/urun_bilgileri.xlsx", "urun_bilgileri.xlsx", "G:\\Drive'ım\\Varduna"],
  ["C:\\mixed/dir\\f.xlsm", "f.xlsm", "C:\\mixed\\dir"],
  ["kargo.xlsx", "kargo.xlsx", ""],
  ["C:\\klasor\\", "C:\\klasor\\", "C:\\klasor"],
  ["/home/ali/f.xlsx", "f.xlsx", "\\home\\ali"],
  ["", "", ""],
])("path_file_name and path_parent of %j", (path, file_name, parent) => {
  expect(path_file_name(path)).toBe(file_name);
  expect(path_parent(path)).toBe(parent);
});

test.each([
  ["a.xlsx", true],
  ["A.XLSM", true],
  ["C:\\x\\Liste.XlSx", true],
  ["a.xls", false],
  ["a.csv", false],
  ["a.xlsx.bak", false],
  ["C:\\klasor.xlsx\\", false],
  ["", false],
])("is_excel_path(%j) is %s", (path, expected) => {
  expect(is_excel_path(path)).toBe(expected);
});

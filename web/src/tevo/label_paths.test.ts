import { describe, expect, test } from "vitest";
import { folder_of, label_folder } from "./label_paths";

describe("label folders beside the shipment workbook", () => {
  test.each([
    // Windows paths keep the office's backslash join, either separator accepted
    ["C:\\Sevk\\tevo_20260105.xlsx", "barkod_cikti", "C:\\Sevk\\barkod_cikti"],
    ["\\\\sunucu\\ortak\\tevo.xlsx", "barkod_preview", "\\\\sunucu\\ortak\\barkod_preview"],
    ["C:\\Sevk/alt\\tevo.xlsx", "barkod_test_cikti", "C:\\Sevk\\alt\\barkod_test_cikti"],
    ["\\tevo.xlsx", "barkod_cikti", "\\barkod_cikti"],
    // "/" paths get "/"; a backslash inside a POSIX name is part of that name
    ["/tmp/sevk/tevo_20260105.xlsx", "barkod_cikti", "/tmp/sevk/barkod_cikti"],
    ["/tmp/a\\b/tevo.xlsx", "barkod_preview", "/tmp/a\\b/barkod_preview"],
    ["/tevo.xlsx", "barkod_cikti", "/barkod_cikti"],
    ["C:/Sevk/tevo.xlsx", "barkod_cikti", "C:/Sevk/barkod_cikti"],
    // a bare name never lands at the root of a drive
    ["tevo.xlsx", "barkod_cikti", "barkod_cikti"],
  ] as const)("%s + %s", (workbook, name, folder) => {
    expect(label_folder(workbook, name)).toBe(folder);
  });

  test("the shown parent follows the same separator", () => {
    expect(folder_of("D:\\Çıktı\\TEVO")).toBe("D:\\Çıktı");
    expect(folder_of("/home/ofis/Çıktı/TEVO")).toBe("/home/ofis/Çıktı");
    expect(folder_of("TEVO")).toBe("");
  });
});

import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { read_output_history, read_stored, storage_keys, write_output_history, write_stored } from "./storage";

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

function entry(n: number) {
  return { id: `${n}-C:\\f${n}.xlsx`, dosya: `C:\\f${n}.xlsx`, createdAt: new Date(n).toISOString() };
}

describe("reader and writer", () => {
  test("a non-empty value is stored, an empty one removes the key", () => {
    write_stored(storage_keys.slip_history_folder, "G:\\geçmiş", "x");
    expect(localStorage.getItem("varduna.uretimFisi.gecmisKlasor")).toBe("G:\\geçmiş");
    expect(read_stored(storage_keys.slip_history_folder)).toBe("G:\\geçmiş");
    write_stored(storage_keys.slip_history_folder, "", "x");
    expect(localStorage.getItem("varduna.uretimFisi.gecmisKlasor")).toBeNull();
    expect(read_stored(storage_keys.slip_history_folder)).toBe("");
  });

  test("a failing storage reads as empty and a failed write is one console line", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const console_error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(read_stored(storage_keys.shipment_output_folder)).toBe("");
    expect(read_output_history()).toEqual([]);
    write_stored(storage_keys.shipment_output_folder, "D:\\cikti", "TEVO çıktı klasörü kaydedilemedi");
    expect(console_error).toHaveBeenCalledTimes(1);
    expect(console_error.mock.calls[0]?.[0]).toBe("TEVO çıktı klasörü kaydedilemedi");
  });
});

describe("output history", () => {
  test.each([
    ["nothing stored", null],
    ["unparsable text", "[{"],
    ["not an array", '{"id":"1","dosya":"a","createdAt":"b"}'],
    ["a JSON text", '"abc"'],
  ])("%s gives the empty list", (_name, stored) => {
    if (stored !== null) localStorage.setItem(storage_keys.output_history, stored);
    expect(read_output_history()).toEqual([]);
  });

  test("only objects with text under all three keys remain, at most 30, in stored order", () => {
    const stored = [
      entry(1),
      { id: "2", dosya: "b" },
      { id: 3, dosya: "c", createdAt: "d" },
      null,
      ["x"],
      "text",
      { ...entry(4), extra: true },
      ...Array.from({ length: 40 }, (_, i) => entry(10 + i)),
    ];
    localStorage.setItem(storage_keys.output_history, JSON.stringify(stored));
    const read = read_output_history();
    expect(read).toHaveLength(30);
    expect(read[0]).toEqual(entry(1));
    expect(read[1]).toEqual(entry(4));
    expect(read[29]).toEqual(entry(37));
  });

  test("writing keeps the newest 30 and reads back the same list", () => {
    const list = Array.from({ length: 31 }, (_, i) => entry(i));
    write_output_history(list, "Geçmiş çıktılar kaydedilemedi");
    expect(read_output_history()).toEqual(list.slice(0, 30));
    write_output_history([], "Geçmiş çıktılar kaydedilemedi");
    expect(localStorage.getItem(storage_keys.output_history)).toBe("[]");
  });
});

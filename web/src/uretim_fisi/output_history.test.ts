import { expect, test } from "vitest";
import { add_output_history, format_created_at } from "./output_history";

const entry = (n: number) => ({ id: `${n}-C:\\f${n}.xlsx`, dosya: `C:\\f${n}.xlsx`, createdAt: new Date(n).toISOString() });

test("a new entry goes first with its time and path; the same path earlier gives way", () => {
  const now = new Date(Date.UTC(2026, 11, 17, 9, 30, 0, 5));
  const list = add_output_history([entry(1), entry(2), entry(3)], "C:\\f2.xlsx", now);
  expect(list).toEqual([
    { id: `${now.getTime()}-C:\\f2.xlsx`, dosya: "C:\\f2.xlsx", createdAt: "2026-12-17T09:30:00.005Z" },
    entry(1),
    entry(3),
  ]);
});

test("with 30 entries a new one drops the oldest", () => {
  const full = Array.from({ length: 30 }, (_, i) => entry(i));
  const list = add_output_history(full, "C:\\yeni.xlsx");
  expect(list).toHaveLength(30);
  expect(list[0]?.dosya).toBe("C:\\yeni.xlsx");
  expect(list[29]).toEqual(entry(28));
});

test("the creation time shows as local Turkish date and time", () => {
  const local = new Date(2026, 0, 5, 7, 8, 9);
  expect(format_created_at(local.toISOString())).toBe("05.01.2026 07:08:09");
  expect(format_created_at("bozuk")).toBe("bozuk");
});

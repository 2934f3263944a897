import { describe, expect, test } from "vitest";
import { add_months, format_tr_number, iso_date, parse_period_range, parse_tr_date, range_length_days } from "./format";

describe("format_tr_number", () => {
  test.each([
    [0, 0, "0"],
    [1234567, 0, "1.234.567"],
    [1234.5, 2, "1.234,50"],
    [999.95, 1, "1.000,0"],
    [12.345, 1, "12,3"],
    [-1234.5, 1, "-1.234,5"],
    [-0.01, 1, "0,0"],
    [7 / 3, 1, "2,3"],
    [475.9 / 4, 2, "118,98"],
    [-2.675, 2, "-2,68"],
    [1e21, 0, "1.000.000.000.000.000.000.000"],
  ])("%s with %s decimals is %s", (value, decimals, text) => {
    expect(format_tr_number(value, decimals)).toBe(text);
  });
});

describe("parse_tr_date", () => {
  const ymd = (d: Date | null) => (d ? iso_date(d) : null);
  test.each([
    ["15.03.2026", "2026-03-15"],
    ["  05.03.2024 ", "2024-03-05"],
    ["31.02.2026", "2026-03-03"],
    ["00.03.2026", null],
    ["15.03", null],
    ["aa.03.2026", null],
    ["", null],
  ])("%j gives %s", (text, expected) => {
    expect(ymd(parse_tr_date(text))).toBe(expected);
  });
});

describe("parse_period_range", () => {
  const texts = (text: string) => {
    const range = parse_period_range(text);
    return range && [iso_date(range.start), iso_date(range.end)];
  };
  test.each([
    ["01.03.2026 - 31.03.2026", ["2026-03-01", "2026-03-31"]],
    ["17.12.2026", ["2026-12-17", "2026-12-17"]],
    ["01.03.2026-31.03.2026", null], // a hyphen without blanks does not split
    ["01.03.2026 - 02.03.2026 - 03.03.2026", null],
    ["01.03.2026 - kein", null],
  ])("%j", (text, expected) => {
    expect(texts(text)).toEqual(expected);
  });

  test("a range's length counts both ends, also over a summer-time change", () => {
    expect(range_length_days(parse_period_range("01.03.2026 - 10.03.2026")!)).toBe(10);
    expect(range_length_days(parse_period_range("20.03.2026 - 05.04.2026")!)).toBe(17);
  });

  test("a month step keeps the day number and rolls over", () => {
    expect(iso_date(add_months(parse_tr_date("31.03.2026")!, 1))).toBe("2026-05-01");
    expect(iso_date(add_months(parse_tr_date("31.03.2026")!, -1))).toBe("2026-03-03");
    expect(iso_date(add_months(parse_tr_date("15.12.2026")!, 1))).toBe("2027-01-15");
  });
});

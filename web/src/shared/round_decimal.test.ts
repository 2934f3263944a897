import { describe, expect, test } from "vitest";
import { round_decimal } from "./round_decimal";

describe("round_decimal", () => {
  test.each([
    // halves whose binary value lies just below the half
    [475.9 / 4, 2, "118.98"],
    [118.975, 2, "118.98"],
    [1.005, 2, "1.01"],
    [2.675, 2, "2.68"],
    [0.285, 2, "0.29"],
    [1.45, 1, "1.5"],
    [8.345, 2, "8.35"],
    [0.005, 2, "0.01"],
    [0.5, 0, "1"],
    [2.5, 0, "3"],
    // below the half and above it
    [0.0049, 2, "0.00"],
    [12.345, 1, "12.3"],
    [7 / 3, 1, "2.3"],
    [0.1 + 0.2, 2, "0.30"],
    [0.996, 2, "1.00"],
    [99.96, 1, "100.0"],
    [999.95, 1, "1000.0"],
    // negatives round away from zero; one that rounds to zero has no sign
    [-118.975, 2, "-118.98"],
    [-1.005, 2, "-1.01"],
    [-0.5, 0, "-1"],
    [-2.5, 0, "-3"],
    [-0.004, 2, "0.00"],
    [-0.01, 1, "0.0"],
    [0, 2, "0.00"],
    [-0, 0, "0"],
    [-0, 1, "0.0"],
    // already exact, and padded to the decimals asked for
    [1234567, 0, "1234567"],
    [1234.5, 2, "1234.50"],
    [10.5 / 4, 2, "2.63"],
    [42, 3, "42.000"],
    [0.125, 3, "0.125"],
    // large values
    [123456789012.345, 2, "123456789012.35"],
    [2 ** 53 + 2, 0, "9007199254740994"],
    [Number.MAX_SAFE_INTEGER + 0.5, 1, "9007199254740992.0"],
    // numbers whose shortest text has an exponent
    [1e21, 2, "1000000000000000000000.00"],
    [1.5e21, 0, "1500000000000000000000"],
    [-2.5e22, 0, "-25000000000000000000000"],
    [Number.MAX_VALUE, 0, "17976931348623157" + "0".repeat(292)],
    [1.5e-7, 2, "0.00"],
    [5e-7, 6, "0.000001"],
    [9.5e-7, 6, "0.000001"],
    [4.9e-7, 6, "0.000000"],
    [1.25e-7, 8, "0.00000013"],
    [-5e-7, 6, "-0.000001"],
    [5e-324, 2, "0.00"],
    [5e-324, 324, "0." + "0".repeat(323) + "5"],
    // not numbers: as String shows them
    [NaN, 2, "NaN"],
    [Infinity, 1, "Infinity"],
    [-Infinity, 0, "-Infinity"],
  ])("%s to %s decimals is %s", (value, decimals, text) => {
    expect(round_decimal(value, decimals)).toBe(text);
  });
});

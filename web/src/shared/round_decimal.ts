// Rounding of every figure the page shows.
//
// A figure is rounded on the decimal it reads as, not on the binary value behind it: 475.9 / 4 is
// stored as 118.97499999..., prints as "118.975" and must show as 118.98, as a spreadsheet shows it.
// The shortest text that reads back as the same number (String) is that decimal; its digits are
// rounded as digits, half away from zero.

// `value` rounded half away from zero to exactly `decimals` decimals, as plain decimal text with a
// "." before the decimals and no grouping: "-118.98". A result of zero has no sign. NaN and the
// infinities come back as String gives them.
export function round_decimal(value: number, decimals: number): string {
  if (!Number.isFinite(value)) return String(value);
  // "118.975", "1.5e-7", "1e+21": digits with the point and the exponent taken out.
  const [, whole = "", fraction = "", exponent = "0"] = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(
    String(Math.abs(value)),
  )!;
  let digits = whole + fraction;
  let point = whole.length + Number(exponent); // digits before the decimal point
  if (point < 0) {
    digits = "0".repeat(-point) + digits;
    point = 0;
  }
  const kept = point + decimals;
  digits = digits.padEnd(kept, "0");
  const round_up = (digits[kept] ?? "0") >= "5";
  let result = digits.slice(0, kept);
  if (round_up) result = increment(result);
  const grown = result.length - kept; // a carry past the first digit, as 99.96 to 100.0
  const integer = result.slice(0, point + grown).replace(/^0+(?=\d)/, "") || "0";
  const decimal = result.slice(point + grown);
  const sign = value < 0 && /[1-9]/.test(result) ? "-" : "";
  return sign + (decimals > 0 ? `${integer}.${decimal}` : integer);
}

// A digit text plus one in its last place: "1299" to "1300", "99" to "100", "" to "1".
function increment(digits: string): string {
  let i = digits.length - 1;
  while (i >= 0 && digits[i] === "9") i--;
  if (i < 0) return "1" + "0".repeat(digits.length);
  return digits.slice(0, i) + String(Number(digits[i]) + 1) + "0".repeat(digits.length - i - 1);
}

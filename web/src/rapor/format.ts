// Numbers and dates as the report screen shows and sends them.

import { round_decimal } from "../shared/round_decimal";

// Turkish number format: "." between groups of thousands, "," before exactly `decimals` decimals,
// rounded as `round_decimal` rounds.
export function format_tr_number(value: number, decimals = 0): string {
  const [whole = "", fraction] = round_decimal(value, decimals).split(".");
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  return fraction === undefined ? grouped : `${grouped},${fraction}`;
}

// "dd.mm.yyyy" as a local date; out-of-range parts roll over as calendar arithmetic does.
export function parse_tr_date(text: string): Date | null {
  const parts = text.trim().split(".");
  const numbers: number[] = [];
  for (let i = 0; i < 3; i++) {
    const part = parts[i]?.trim() ?? "";
    const n = Number(part);
    if (part === "" || !Number.isInteger(n) || n === 0) return null;
    numbers.push(n);
  }
  const [day, month, year] = numbers as [number, number, number];
  const date = new Date(2000, month - 1, day);
  date.setFullYear(year, month - 1, day); // years below 100 stay as written
  return date;
}

export interface DateRange {
  start: Date;
  end: Date;
}

// A period's `tarihAraligi`: one date, or two joined by a hyphen with blanks around it.
export function parse_period_range(text: string): DateRange | null {
  const parts = text.split(/\s+-\s+/);
  if (parts.length < 1 || parts.length > 2) return null;
  const start = parse_tr_date(parts[0]!);
  const end = parse_tr_date(parts[parts.length - 1]!);
  if (start === null || end === null) return null;
  return { start, end };
}

export function iso_date(date: Date): string {
  const pad = (n: number, width: number) => String(n).padStart(width, "0");
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

// "yyyy-mm-dd" of a date input as a local date.
export function parse_iso_date(text: string): Date | null {
  const match = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const date = new Date(2000, 0, 1);
  date.setFullYear(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return date;
}

export function add_days(date: Date, days: number): Date {
  const moved = new Date(date);
  moved.setDate(moved.getDate() + days);
  return moved;
}

// Same day number in the next or previous month, rolling over when that day does not exist there.
export function add_months(date: Date, months: number): Date {
  const moved = new Date(date);
  moved.setFullYear(date.getFullYear(), date.getMonth() + months, date.getDate());
  return moved;
}

const day_ms = 24 * 60 * 60 * 1000;

// Days from the first to the last day of a range, both counted (rounded over summer time).
export function range_length_days({ start, end }: DateRange): number {
  return Math.round((end.getTime() - start.getTime()) / day_ms) + 1;
}

export function first_of_month(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

export function turkish_lower(text: string): string {
  return text.toLocaleLowerCase("tr-TR");
}

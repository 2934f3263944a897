// Colours of the report charts: the theme palette, product types and variant colour words.
import { turkish_lower } from "./format";

export type Theme = "light" | "dark";

export interface ChartPalette {
  grid: string;
  text: string;
  textStrong: string;
  tooltipBg: string;
  tooltipBorder: string;
  tooltipText: string;
  // The band behind the bar under the pointer (light: the chart library's own grey).
  cursor: string;
}

export const chart_palette: Record<Theme, ChartPalette> = {
  light: {
    grid: "#e4e2dc",
    text: "#666666",
    textStrong: "#333333",
    tooltipBg: "#ffffff",
    tooltipBorder: "#d8d6ce",
    tooltipText: "#111113",
    cursor: "#cccccc",
  },
  dark: {
    grid: "#2c2c31",
    text: "#93959e",
    textStrong: "#c8cad1",
    tooltipBg: "#1e1e22",
    tooltipBorder: "#2c2c31",
    tooltipText: "#ededef",
    cursor: "#26262b",
  },
};

export const product_type_colours = [
  { ad: "TV Stand", kod: "TSA", renk: "hsl(215, 55%, 48%)" },
  { ad: "TV Duvara Monte", kod: "TDA", renk: "hsl(170, 45%, 40%)" },
  { ad: "TV Raf", kod: "TVR", renk: "hsl(28, 62%, 50%)" },
  { ad: "Konsol", kod: "KA", renk: "hsl(350, 45%, 40%)" },
  { ad: "Dresuar", kod: "DA", renk: "hsl(75, 35%, 38%)" },
] as const;

export const variant_colour_table: ReadonlyArray<{ word: string; colour: string | null; letter: string }> = [
  { word: "antrasit", colour: "hsl(0, 0%, 28%)", letter: "A" },
  { word: "traverten", colour: "hsl(38, 45%, 52%)", letter: "T" },
  { word: "beyaz", colour: "hsl(40, 10%, 78%)", letter: "B" },
  { word: "safir meşe", colour: "hsl(25, 38%, 36%)", letter: "D" },
  { word: "gold", colour: "hsl(42, 75%, 48%)", letter: "G" },
  { word: "silver", colour: "hsl(0, 0%, 62%)", letter: "S" },
  { word: "diğer", colour: null, letter: "?" },
];

export function product_type_colour(name: string): string {
  const lower = turkish_lower(name);
  for (const { ad, kod, renk } of product_type_colours) {
    if (lower.includes(turkish_lower(ad)) || lower.startsWith(turkish_lower(kod))) return renk;
  }
  // Any other name keeps one colour of its own from a hash of its UTF-16 code units.
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (Math.imul(h, 31) + name.charCodeAt(i)) | 0;
  return `hsl(${Math.abs(h) % 360}, 55%, 45%)`;
}

function variant_parts(name: string): string[] {
  return turkish_lower(name)
    .split(/\s*-\s*/)
    .map((part) => part.trim());
}

const table_entry = (part: string) => variant_colour_table.find((row) => row.word === part);

export function variant_colours(name: string): string[] {
  const colours = variant_parts(name).flatMap((part) => {
    const colour = table_entry(part)?.colour;
    return colour ? [colour] : [];
  });
  if (colours.length > 0) return colours;
  return [turkish_lower(name).includes("diğer") ? "hsl(0, 0%, 50%)" : product_type_colour(name)];
}

// The category axis text: "Beyaz - Antrasit - Silver" is "BAS".
export function variant_letters(name: string): string {
  return variant_parts(name)
    .map((part) => table_entry(part)?.letter ?? part)
    .join("");
}

export function variant_gradient_id(name: string): string {
  return `varyant-${name.replace(/[^a-zA-Z0-9]/g, "")}`;
}

// Equal hard bands from left to right, one per colour.
export function gradient_bands(colours: readonly string[]): Array<{ offset: number; colour: string }> {
  const k = colours.length;
  return colours.flatMap((colour, i) => [
    { offset: i / k, colour },
    { offset: (i + 1) / k, colour },
  ]);
}

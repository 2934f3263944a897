// Colour contrast of what a page shows, in both themes, checked by axe-core's "color-contrast" rule
// inside chromium; the texts that axe leaves undecided are measured here. Also the painted colours
// of single elements, for the surfaces that the dark theme must cover.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { expect } from "vitest";

const axe_source = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

export type Theme = "light" | "dark";

/// Colours that the page's design sets and that fall short of the rule's ratio of 4.5: kept as the
/// design has them, so the check leaves exactly these elements out (the colours are the same in both
/// themes).
export const design_colour_exceptions: ReadonlyArray<{ selector: string; why: string }> = [
  {
    selector: '[data-sliding-pill] ~ button[aria-pressed="true"]',
    why: "active main and sub tab: white text on the emerald-600 pill (3.6)",
  },
  {
    selector: '[data-period-pill] ~ button[aria-pressed="true"]',
    why: "active period tab: white text on the emerald-600 pill (3.6)",
  },
  {
    selector: '[data-package-pill].bg-emerald-600 ~ span > button[aria-pressed="true"]',
    why: "active package group tab: white text on the emerald-600 pill (3.6)",
  },
  {
    selector: 'section[aria-label="Sonuç"] > header',
    why: "production slip result header: white text on emerald-600 (3.6) or amber-500 (2.1)",
  },
  {
    selector: "[data-result] > div:first-child",
    why: "shipment result header: white text on emerald-600 (3.6) or amber-500 (2.1)",
  },
  {
    selector: "[data-empty-chart] p + p",
    why: "the empty chart's second line: #a3a3a3 on the light panel (2.5), #6b6e76 on the dark one (3.3)",
  },
];

/// Waits until the page's transitions and fade-ins have ended (spinners turn for ever), the donut
/// charts show their labels again (they hide them while they redraw) and nothing has changed in the
/// document for a moment (the charts draw their entry by script).
export async function settled(page: Page): Promise<void> {
  await page.waitForFunction(
    () =>
      document
        .getAnimations()
        .every((animation) => animation.playState !== "running" || animation.effect?.getTiming().iterations === Infinity) &&
      [...document.querySelectorAll(".recharts-wrapper")]
        .filter((chart) => chart.querySelector(".recharts-pie") !== null && chart.closest("[data-empty-chart]") === null)
        .every((chart) => chart.querySelector(".recharts-pie-label-text") !== null),
  );
  await page.evaluate(
    () =>
      new Promise<void>((quiet) => {
        let timer = setTimeout(done, 300);
        const observer = new MutationObserver(() => {
          clearTimeout(timer);
          timer = setTimeout(done, 300);
        });
        function done() {
          observer.disconnect();
          quiet();
        }
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      }),
  );
}

/// Switches the theme the way the page does (the class "dark" on the root) and waits until the
/// colour transitions of the surfaces have ended.
export async function show_theme(page: Page, theme: Theme): Promise<void> {
  await page.evaluate((dark) => document.documentElement.classList.toggle("dark", dark), theme === "dark");
  await settled(page);
}

interface Finding {
  target: string;
  html: string;
  summary: string;
}

// axe leaves undecided the texts over the page's gradient background and the texts of the charts'
// pictures; for those the colours are read here the way axe reads them elsewhere: the text's colour
// (an SVG text's fill) laid over the backgrounds under its middle, the page's own colour at the
// bottom, against 4.5 (3 for large type).
function undecided_findings(nodes: ReadonlyArray<Omit<Finding, "summary">>): Finding[] {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const paint = canvas.getContext("2d", { willReadFrequently: true })!;
  const pixel = (): [number, number, number] => {
    const [r, g, b] = paint.getImageData(0, 0, 1, 1).data;
    return [r!, g!, b!];
  };
  const lay = (colour: string, alpha = 1) => {
    paint.globalAlpha = alpha;
    paint.fillStyle = colour;
    paint.fillRect(0, 0, 1, 1);
    paint.globalAlpha = 1;
  };
  const linear = (c: number) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  const luminance = ([r, g, b]: number[]) => 0.2126 * linear(r!) + 0.7152 * linear(g!) + 0.0722 * linear(b!);
  const findings: Finding[] = [];
  const [x, y] = [window.scrollX, window.scrollY];
  for (const node of nodes) {
    const element = document.querySelector(node.target);
    if (element === null) continue;
    // Only what is in the window can be hit.
    element.scrollIntoView({ block: "center", behavior: "instant" });
    const box = element.getBoundingClientRect();
    const stack = document.elementsFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    const from = stack.findIndex((e) => e === element || e.contains(element));
    const style = getComputedStyle(element);
    const svg = element instanceof SVGElement;
    let opacity = 1;
    for (let e: Element | null = element; e !== null; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
    // Each surface under the text paints its colour, and a gradient each of its stops in turn:
    // the text must read on every combination.
    let grounds: string[][] = [[getComputedStyle(document.documentElement).backgroundColor]];
    for (const layer of stack.slice(from < 0 ? stack.length : from).reverse()) {
      if (layer instanceof SVGElement) continue;
      const { backgroundColor, backgroundImage } = getComputedStyle(layer);
      const stops = backgroundImage.includes("gradient") ? (backgroundImage.match(/rgba?\([^)]*\)/g) ?? []) : [];
      const options = stops.length > 0 ? stops.map((stop) => [backgroundColor, stop]) : [[backgroundColor]];
      grounds = grounds.flatMap((ground) => options.map((option) => [...ground, ...option])).slice(0, 256);
    }
    let worst = { ratio: Infinity, text: [0, 0, 0], background: [0, 0, 0] };
    for (const ground of grounds) {
      for (const colour of ground) lay(colour);
      const background = pixel();
      lay(svg ? style.fill : style.color, opacity);
      const text = pixel();
      const [light, dark] = [luminance(text), luminance(background)].sort((a, b) => b - a) as [number, number];
      const ratio = (light + 0.05) / (dark + 0.05);
      if (ratio < worst.ratio) worst = { ratio, text, background };
    }
    const { ratio, text, background } = worst;
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    if (ratio < (large ? 3 : 4.5)) {
      const hex = (c: number[]) => `#${c.map((v) => v.toString(16).padStart(2, "0")).join("")}`;
      findings.push({
        target: node.target,
        html: node.html,
        summary: `contrast ${ratio.toFixed(2)} of ${hex(text)} on ${hex(background)} (${size}px), below ${large ? 3 : 4.5}`,
      });
    }
  }
  window.scrollTo({ left: x, top: y, behavior: "instant" });
  return findings;
}

async function contrast_findings(page: Page, within: string, exclude: readonly string[]): Promise<Finding[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: axe_source });
  if (!(await page.evaluate(() => "undecided_findings" in window))) {
    await page.addScriptTag({ content: `window.undecided_findings = ${undecided_findings.toString()};` });
  }
  return page.evaluate(async ([within, exclude]) => {
    const axe = (window as unknown as { axe: typeof import("axe-core") }).axe;
    const context = { include: [[within]], exclude: exclude.map((selector) => [selector]) };
    const result = await axe.run(context, {
      runOnly: { type: "rule", values: ["color-contrast"] },
    });
    const decided = result.violations.flatMap((violation) =>
      violation.nodes.map((node) => ({
        target: node.target.join(" "),
        html: node.html.slice(0, 160),
        summary: node.failureSummary ?? "",
      })),
    );
    const undecided = result.incomplete.flatMap((item) =>
      item.nodes.map((node) => ({ target: String(node.target.at(-1)), html: node.html.slice(0, 160) })),
    );
    const own = (window as unknown as { undecided_findings: typeof undecided_findings }).undecided_findings(undecided);
    return [...decided, ...own];
  }, [within, exclude] as const);
}

export interface ContrastOptions {
  /// The part of the page to check: an open dialog covers the rest (default the whole body).
  within?: string;
  /// Replaces the switch by the root's class where the page must be asked itself (the settings
  /// dialog's own theme options).
  switch_theme?: (theme: Theme) => Promise<void>;
}

/// Expects no contrast failure on the page as it stands, first in the light and then in the dark
/// theme; leaves the page in the theme it had.
export async function expect_contrast(page: Page, where: string, options: ContrastOptions = {}): Promise<void> {
  const { within = "body", switch_theme = (theme: Theme) => show_theme(page, theme) } = options;
  const had: Theme = (await page.evaluate(() => document.documentElement.classList.contains("dark"))) ? "dark" : "light";
  const exclude = design_colour_exceptions.map((exception) => exception.selector);
  for (const theme of ["light", "dark"] as const) {
    await switch_theme(theme);
    // VARDUNA_CONTRAST_SHOTS=FOLDER keeps a picture of every view checked, for a look by eye.
    const shots = process.env.VARDUNA_CONTRAST_SHOTS;
    if (shots) await page.screenshot({ path: join(shots, `${where.replace(/[^\p{L}\d]+/gu, "-")}-${theme}.png`) });
    const findings = await contrast_findings(page, within, exclude);
    const text = findings.map((f) => `${f.target}: ${f.html}\n  ${f.summary.split("\n").at(-1)!.trim()}`).join("\n");
    expect.soft(text, `${where}, ${theme} theme`).toBe("");
  }
  await switch_theme(had);
}

export type Rgb = [number, number, number];

/// The colour that shows where an element paints: its background (or its SVG fill or stroke, or its
/// outline) laid over the translucent backgrounds of its ancestors, as chromium composes them.
export function painted_colour(
  element: Locator,
  paint: "backgroundColor" | "fill" | "stroke" | "outlineColor" = "backgroundColor",
): Promise<Rgb> {
  return element.evaluate((target, paint) => {
    const layers = [getComputedStyle(target)[paint]];
    for (let e = target.parentElement; e !== null; e = e.parentElement) layers.push(getComputedStyle(e).backgroundColor);
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, 1, 1);
    for (const layer of layers.reverse()) {
      context.fillStyle = layer;
      context.fillRect(0, 0, 1, 1);
    }
    const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
    return [r!, g!, b!] as [number, number, number];
  }, paint);
}

/// Relative luminance as the contrast rule defines it: 0 for black, 1 for white.
export function luminance([r, g, b]: Rgb): number {
  const linear = (c: number) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrast_ratio(a: Rgb, b: Rgb): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { remove_fake_ipc } from "../native/fake_ipc";
import { AppRoot } from "./AppRoot";
import { use_theme } from "./app_settings";

const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const pressed = (name: string) => screen.getByRole("button", { name }).getAttribute("aria-pressed");
const screen_area = () => document.querySelector("main > section")!;

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  localStorage.clear();
});

describe("navigation", () => {
  test("starts on Çıktılar with Üretim Çıktısı, and shows the chosen tab's area", () => {
    render(<AppRoot />);
    expect(screen.getByRole("heading", { name: "Varduna Zovev" })).not.toBeNull();
    expect(screen.getByRole("navigation", { name: "Ana bölümler" })).not.toBeNull();
    expect(pressed("Çıktılar")).toBe("true");
    expect(pressed("Raporlar")).toBe("false");
    expect(pressed("Üretim Çıktısı")).toBe("true");
    expect(screen_area().getAttribute("data-screen")).toBe("fis");
    expect(screen.queryByRole("button", { name: "Toplam" })).toBeNull();
  });

  test("choosing the other output screen discards the current one; coming back creates it anew", () => {
    render(<AppRoot />);
    const first = screen_area();
    click("TEVO Siparişleri");
    expect(screen_area().getAttribute("data-screen")).toBe("tevo");
    click("Üretim Çıktısı");
    expect(screen_area().getAttribute("data-screen")).toBe("fis");
    expect(screen_area()).not.toBe(first);
  });

  test("the report tabs share one report screen; a section change re-creates it", () => {
    render(<AppRoot />);
    click("Raporlar");
    const report = screen_area();
    expect(report.getAttribute("data-report-tab")).toBe("uretim");
    expect(report.classList.contains("tab-animate")).toBe(true);
    click("TEVO");
    click("Toplam");
    expect(screen_area()).toBe(report);
    expect(report.getAttribute("data-report-tab")).toBe("toplam");
    click("Çıktılar");
    click("Raporlar");
    expect(screen_area()).not.toBe(report);
  });

  test("the chosen output screen and report tab survive section changes", () => {
    render(<AppRoot />);
    click("Raporlar");
    click("TEVO");
    click("Çıktılar");
    expect(pressed("Üretim Çıktısı")).toBe("true");
    click("TEVO Siparişleri");
    click("Raporlar");
    expect(pressed("TEVO")).toBe("true");
    expect(screen_area().getAttribute("data-report-tab")).toBe("tevo");
    click("Çıktılar");
    expect(pressed("TEVO Siparişleri")).toBe("true");
  });

  test("each bar's pill sits behind its active button, measured after every change", () => {
    // Bars at (10, 5); each button's rectangle from its text.
    const buttons: Record<string, [number, number, number, number]> = {
      "Çıktılar": [14, 9, 100, 36],
      "Raporlar": [118, 9, 110, 36],
      "Üretim Çıktısı": [20, 100, 130, 30],
      "TEVO Siparişleri": [154, 100, 140, 30],
      "Üretim": [20, 100, 80, 30],
      "TEVO": [104, 100, 60, 30],
      "Toplam": [168, 100, 70, 30],
    };
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const rect = this.tagName === "BUTTON" ? buttons[this.textContent ?? ""] : undefined;
      if (rect) return new DOMRect(...rect);
      const bar_top = this.parentElement?.getAttribute("aria-label") === "Ana bölümler" ? 5 : 96;
      return new DOMRect(10, bar_top, 400, 44);
    });
    render(<AppRoot />);
    const pills = () => [...document.querySelectorAll<HTMLElement>("[data-sliding-pill]")];
    const style = (pill: HTMLElement | undefined) =>
      [pill?.style.left, pill?.style.top, pill?.style.width, pill?.style.height].join(" ");

    expect(pills().map(style)).toEqual(["4px 4px 100px 36px", "10px 4px 130px 30px"]);
    click("Raporlar");
    click("Toplam");
    expect(pills().map(style)).toEqual(["108px 4px 110px 36px", "158px 4px 70px 30px"]);
    click("Çıktılar");
    click("Raporlar");
    expect(style(pills()[1])).toBe("158px 4px 70px 30px");
    expect(pills()[0]?.className).toContain("bg-emerald-600");
  });
});

describe("theme and stored settings", () => {
  test.each([
    ["dark", "dark", true],
    [null, "light", false],
    ["light", "light", false],
    ["Dark", "light", false],
  ])("stored theme %j starts %s", (stored, theme, dark_class) => {
    if (stored !== null) localStorage.setItem("theme", stored);
    if (stored === "Dark") document.documentElement.classList.add("dark");
    render(<AppRoot />);
    expect(localStorage.getItem("theme")).toBe(theme);
    expect(document.documentElement.classList.contains("dark")).toBe(dark_class);
  });

  test.each([
    [null, "true"],
    ["false", "false"],
    ["true", "true"],
    ["", "true"],
    ["hayır", "true"],
  ])("stored automatic update %j is written back as %s", (stored, written) => {
    if (stored !== null) localStorage.setItem("autoUpdateEnabled", stored);
    render(<AppRoot />);
    expect(localStorage.getItem("autoUpdateEnabled")).toBe(written);
  });

  test("a theme change applies at once and is stored", () => {
    const { result } = renderHook(() => use_theme());
    expect(result.current[0]).toBe("light");
    act(() => result.current[1]("dark"));
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(localStorage.getItem("theme")).toBe("dark");
    act(() => result.current[1]("light"));
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    expect(localStorage.getItem("theme")).toBe("light");
  });

  test("a failing storage does not stop the page", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    render(<AppRoot />);
    click("Raporlar");
    expect(pressed("Raporlar")).toBe("true");
    expect(document.documentElement.classList.contains("dark")).toBe(false);
  });
});

import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { AppRoot } from "../app/AppRoot";
import { remove_fake_ipc } from "../native/fake_ipc";
import { keeps_focus } from "../shared/focus_check";
import { install_fake_updater } from "../update/fake_updater";

const open_settings = () => fireEvent.click(screen.getByRole("button", { name: "Ayarlar" }));
const dialog = () => screen.queryByRole("dialog", { name: "Ayarlar" });
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const status_line = () => document.querySelector("[data-update-status]")?.textContent;
const flush = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
});

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("SettingsDialog", () => {
  test("opens on Genel each time, shows Hakkında, and a click on the overlay does not close it", () => {
    render(<AppRoot />);
    open_settings();
    expect(dialog()).not.toBeNull();
    expect(screen.getByRole("navigation", { name: "Ayarlar bölümleri" })).not.toBeNull();
    expect(screen.getByRole("heading", { name: "Genel" })).not.toBeNull();

    fireEvent.click(button("Hakkında"));
    expect(dialog()!.textContent).toContain("Varduna Zovev 0.3.0");
    expect(dialog()!.textContent).toContain("Varduna operasyon süreçleri için geliştirilmiş masaüstü uygulaması.");
    expect(screen.queryByRole("button", { name: "Güncellemeleri denetle" })).toBeNull();

    fireEvent.click(dialog()!.parentElement!); // the overlay
    expect(dialog()).not.toBeNull();
    fireEvent.click(button("Kapat"));
    expect(dialog()).toBeNull();

    open_settings();
    expect(button("Genel").getAttribute("aria-pressed")).toBe("true");
  });

  test("works from the keyboard: focus moves in, Tab stays inside, Escape closes and focus goes back", () => {
    render(<AppRoot />);
    const opener = button("Ayarlar");
    opener.focus();
    open_settings();
    const controls = [...dialog()!.querySelectorAll<HTMLElement>("button:not([disabled]), input")];
    expect(document.activeElement).toBe(button("Genel"));
    expect(controls[0]).toBe(button("Genel"));
    const last = controls.at(-1)!;
    expect(last).toBe(button("Kapat"));
    last.focus();
    fireEvent.keyDown(last, { key: "Tab" });
    expect(document.activeElement).toBe(button("Genel"));
    fireEvent.keyDown(button("Genel"), { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(last);
    fireEvent.keyDown(last, { key: "Escape" });
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  test("ThemeToggle switches the theme; the active option is disabled", () => {
    render(<AppRoot />);
    open_settings();
    expect(button("Açık").disabled).toBe(true);
    fireEvent.click(button("Koyu"));
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(localStorage.getItem("theme")).toBe("dark");
    expect(button("Koyu").disabled).toBe(true);
    expect(button("Açık").disabled).toBe(false);
    fireEvent.click(button("Açık"));
    expect(document.documentElement.classList.contains("dark")).toBe(false);
  });

  test("the checkbox flips automatic updating", () => {
    render(<AppRoot />);
    open_settings();
    const box = screen.getByRole("checkbox", { name: "Otomatik güncelleştir" }) as HTMLInputElement;
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    expect(box.checked).toBe(false);
    expect(localStorage.getItem("autoUpdateEnabled")).toBe("false");
  });

  test.each([
    [{ offer: null }, "Uygulama güncel"],
    [{ check_error: "cannot download" }, "Güncelleme kontrol edilemedi: cannot download"],
  ])("a manual check shows its outcome and frees the button after 700 ms", async (fake, text) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    vi.useFakeTimers();
    render(<AppRoot />);
    await flush();
    install_fake_updater(fake);
    open_settings();
    fireEvent.click(button("Güncellemeleri denetle"));
    expect(button("Denetleniyor...").disabled).toBe(true);
    expect(status_line()).toBe("Güncelleme kontrol ediliyor");
    await flush();
    expect(status_line()).toBe(text);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(699);
    });
    expect(button("Denetleniyor...").disabled).toBe(true);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(button("Güncellemeleri denetle").disabled).toBe(false);
  });

  // Enter on a focused button is its click. The check is busy for 700 ms; the chosen theme's option
  // stays unusable, being the active one.
  test.each([
    ["Güncellemeleri denetle", "Denetleniyor...", "Güncellemeleri denetle", false],
    ["Koyu", "Koyu", "Koyu", true],
  ])("pressing %s from the keyboard leaves the focus on it, announced as disabled while it cannot be used", async (name, busy, after, still_disabled) => {
    vi.useFakeTimers();
    install_fake_updater({ offer: null });
    render(<AppRoot />);
    await flush();
    open_settings();
    const pressed = button(name);
    pressed.focus();
    fireEvent.click(pressed);
    await flush();
    expect(pressed.textContent).toBe(busy);
    expect(keeps_focus(pressed)).toBe(true);
    expect(pressed.getAttribute("aria-disabled")).toBe("true");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(700);
    });
    expect(pressed.textContent).toBe(after);
    expect(keeps_focus(pressed)).toBe(true);
    expect(pressed.hasAttribute("aria-disabled")).toBe(still_disabled);
  });

  test("a manual check installs an offered update even with automatic updating off", async () => {
    localStorage.setItem("autoUpdateEnabled", "false");
    vi.useFakeTimers();
    install_fake_updater({ offer: null });
    render(<AppRoot />);
    await flush();
    const ipc = install_fake_updater({
      offer: { version: "0.3.3" },
      events: [{ event: "start", contentLength: 4 }, { event: "progress", chunkLength: 1 }, { event: "finish" }],
    });
    open_settings();
    fireEvent.click(button("Güncellemeleri denetle"));
    await flush();
    expect(status_line()).toBe("Uygulama yeniden başlatılıyor");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(button("Denetleniyor...").disabled).toBe(true); // the program restarts
    expect(ipc.calls.map((call) => call.cmd)).toEqual([
      "plugin:updater|check",
      "plugin:event|listen",
      "plugin:updater|download_and_install",
      "plugin:event|unlisten",
      "plugin:process|restart",
    ]);
  });
});

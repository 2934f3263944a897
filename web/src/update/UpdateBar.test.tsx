import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { AppRoot } from "../app/AppRoot";
import { remove_fake_ipc } from "../native/fake_ipc";
import { install_fake_updater, type FakeUpdater } from "./fake_updater";

const bar = () => screen.queryByRole("status", { name: "Güncelleme" });
const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

// A download that stays open until the test lets it finish.
function pending_install(fake: FakeUpdater) {
  let finish!: () => void;
  const gate = new Promise<void>((resolve) => (finish = resolve));
  return { ipc: install_fake_updater({ ...fake, install_gate: gate }), finish };
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("start-up check and UpdateBar", () => {
  test("outside the shell nothing is asked and no bar is shown", async () => {
    render(<AppRoot />);
    await settle();
    expect(bar()).toBeNull();
  });

  test("nothing offered, or a failed check, shows nothing", async () => {
    for (const fake of [{ offer: null }, { check_error: "cannot download" }]) {
      const ipc = install_fake_updater(fake);
      render(<AppRoot />);
      await settle();
      expect(ipc.of("plugin:updater|check")).toHaveLength(1);
      expect(bar()).toBeNull();
      cleanup();
    }
  });

  test('with automatic updating off the bar waits for "Güncelle"', async () => {
    localStorage.setItem("autoUpdateEnabled", "false");
    const { ipc } = pending_install({
      offer: { version: "0.3.3" },
      events: [{ event: "start", contentLength: 200 }, { event: "progress", chunkLength: 100 }],
    });
    render(<AppRoot />);
    await settle();
    expect(bar()!.textContent).toContain("Yeni sürüm mevcut: 0.3.3");
    expect(ipc.of("plugin:updater|download_and_install")).toHaveLength(0);

    fireEvent.click(screen.getByRole("button", { name: "Güncelle" }));
    await settle();
    expect(ipc.of("plugin:updater|download_and_install")).toHaveLength(1);
    expect(screen.queryByRole("button", { name: "Güncelle" })).toBeNull();
    expect(bar()!.textContent).toContain("Yeni surum indiriliyor: 0.3.3 (%50)");
    expect((bar()!.querySelector("[data-progress-fill]") as HTMLElement).style.width).toBe("50%");
  });

  test("with automatic updating on the update starts at once; an unknown size shows no percent", async () => {
    const { ipc, finish } = pending_install({
      offer: { version: "0.3.3" },
      events: [{ event: "start", contentLength: null }, { event: "progress", chunkLength: 100 }],
    });
    render(<AppRoot />);
    await settle();
    expect(ipc.of("plugin:updater|download_and_install")).toHaveLength(1);
    const line = bar()!.textContent!;
    expect(line).toContain("Yeni surum indiriliyor: 0.3.3");
    expect(line).not.toContain("(%");
    expect((bar()!.querySelector("[data-progress-fill]") as HTMLElement).style.width).toBe("0%");

    finish();
    await settle();
    expect(bar()!.textContent).toContain("Uygulama yeniden başlatılıyor");
    expect(ipc.of("plugin:process|restart")).toHaveLength(1);
  });

  test("a failed update removes the bar and leaves one console line", async () => {
    const console_error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    install_fake_updater({ offer: { version: "0.3.3" }, install_error: "the update package does not match its signature" });
    render(<AppRoot />);
    await settle();
    expect(bar()).toBeNull();
    expect(console_error).toHaveBeenCalledWith("Otomatik güncelleme kontrolü başarısız", "the update package does not match its signature");
  });

  test("switching automatic updating on in the dialog starts the offered update", async () => {
    localStorage.setItem("autoUpdateEnabled", "false");
    const { ipc } = pending_install({ offer: { version: "0.3.3" } });
    render(<AppRoot />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Ayarlar" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Otomatik güncelleştir" }));
    await settle();
    expect(localStorage.getItem("autoUpdateEnabled")).toBe("true");
    expect(ipc.of("plugin:updater|download_and_install")).toHaveLength(1);
  });
});

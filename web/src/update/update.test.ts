import { afterEach, describe, expect, test, vi } from "vitest";
import { remove_fake_ipc } from "../native/fake_ipc";
import { install_fake_updater } from "./fake_updater";
import { available_update_version, run_update, update_error_text, type UpdateStatus } from "./update";

afterEach(() => {
  remove_fake_ipc();
  vi.restoreAllMocks();
});

async function statuses(): Promise<[UpdateStatus[], string]> {
  const seen: UpdateStatus[] = [];
  const end = await run_update((status) => seen.push(status));
  return [seen, end];
}

describe("available_update_version", () => {
  test("outside the shell it is null without asking", async () => {
    expect(await available_update_version()).toBeNull();
  });

  test("the offered version, null when none, null on failure", async () => {
    const ipc = install_fake_updater({ offer: { version: "0.3.3" } });
    expect(await available_update_version()).toBe("0.3.3");
    expect(ipc.of("plugin:updater|check")[0]?.args).toEqual({});
    install_fake_updater({ offer: null });
    expect(await available_update_version()).toBeNull();
    install_fake_updater({ check_error: "cannot download" });
    expect(await available_update_version()).toBeNull();
  });
});

describe("run_update", () => {
  test("nothing offered: checking, then none", async () => {
    install_fake_updater({ offer: null });
    expect(await statuses()).toEqual([
      [
        { phase: "checking", message: "Güncelleme kontrol ediliyor" },
        { phase: "none", message: "Uygulama güncel" },
      ],
      "none",
    ]);
  });

  test("download with a known size: percents capped at 100, then install and restart", async () => {
    const ipc = install_fake_updater({
      offer: { version: "0.3.3" },
      events: [
        { event: "start", contentLength: 200 },
        { event: "progress", chunkLength: 50 },
        { event: "progress", chunkLength: 101 },
        { event: "progress", chunkLength: 100 }, // more than announced
        { event: "finish" },
      ],
    });
    const [seen, end] = await statuses();
    expect(end).toBe("installing");
    expect(seen).toEqual([
      { phase: "checking", message: "Güncelleme kontrol ediliyor" },
      { phase: "downloading", message: "Yeni sürüm indiriliyor: 0.3.3" },
      { phase: "downloading", message: "Yeni surum indiriliyor: 0.3.3", percent: 0 },
      { phase: "downloading", message: "Yeni surum indiriliyor: 0.3.3", percent: 25 },
      { phase: "downloading", message: "Yeni surum indiriliyor: 0.3.3", percent: 76 },
      { phase: "downloading", message: "Yeni surum indiriliyor: 0.3.3", percent: 100 },
      { phase: "installing", message: "Güncelleme kuruluyor" },
      { phase: "restarting", message: "Uygulama yeniden başlatılıyor" },
    ]);
    expect(ipc.calls.map((call) => call.cmd)).toEqual([
      "plugin:updater|check",
      "plugin:event|listen",
      "plugin:updater|download_and_install",
      "plugin:event|unlisten",
      "plugin:process|restart",
    ]);
  });

  test("no announced size (or 0) gives no percent", async () => {
    for (const contentLength of [null, 0]) {
      install_fake_updater({
        offer: { version: "1.0.0" },
        events: [{ event: "start", contentLength }, { event: "progress", chunkLength: 10 }, { event: "finish" }],
      });
      const [seen] = await statuses();
      expect(seen.slice(2, 4)).toEqual([
        { phase: "downloading", message: "Yeni surum indiriliyor: 1.0.0" },
        { phase: "downloading", message: "Yeni surum indiriliyor: 1.0.0" },
      ]);
    }
  });

  test("a failure at any step ends in error with its text and a console line", async () => {
    const console_error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const cases = [
      { check_error: "cannot download https://x: Could not resolve host" },
      { offer: { version: "0.3.3" }, install_error: new Error("the update package does not match its signature") },
    ];
    const texts = ["cannot download https://x: Could not resolve host", "the update package does not match its signature"];
    for (const [i, fake] of cases.entries()) {
      install_fake_updater(fake);
      const [seen, end] = await statuses();
      expect(end).toBe("error");
      expect(seen.at(-1)).toEqual({ phase: "error", message: `Güncelleme kontrol edilemedi: ${texts[i]}`, detail: texts[i] });
      expect(console_error).toHaveBeenLastCalledWith("Otomatik güncelleme kontrolü başarısız", expect.anything());
    }
  });
});

test("update_error_text", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  const cases: Array<[unknown, string]> = [
    [new Error("bozuk"), "bozuk"],
    [new Error(""), "{}"],
    ["düz metin", "düz metin"],
    ["", ""],
    [{ code: 7 }, '{"code":7}'],
    [42, "42"],
    [null, "null"],
    [undefined, "Bilinmeyen hata"],
    [circular, "Bilinmeyen hata"],
  ];
  for (const [error, text] of cases) expect(update_error_text(error)).toBe(text);
});

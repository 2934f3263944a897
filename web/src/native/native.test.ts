import { afterEach, describe, expect, test, vi } from "vitest";
import { dosya_var_mi, uretim_fisi_olustur, yazici_listele_cmd } from "./commands";
import { emit, listen, listen_drag_drop, type DragDropEvent } from "./events";
import { local_file_url, open_dialog, reveal_item_in_dir } from "./shell";
import { in_shell } from "./transport";
import { default_answer, install_fake_ipc, remove_fake_ipc } from "./fake_ipc";

afterEach(() => {
  remove_fake_ipc();
  delete window.__varduna_file_base;
});

describe("calls", () => {
  test("a command is posted with its name and its own keys; an optional value lacking is null", async () => {
    const ipc = install_fake_ipc(() => ({ basarili: true }));
    await uretim_fisi_olustur({ kargoDosya: "C:\\k.xlsx", urunDosya: "C:\\u.xlsx", gecmisDizin: null });
    await yazici_listele_cmd();
    expect(ipc.calls).toEqual([
      { cmd: "uretim_fisi_olustur", args: { kargoDosya: "C:\\k.xlsx", urunDosya: "C:\\u.xlsx", gecmisDizin: null } },
      { cmd: "yazici_listele_cmd", args: {} },
    ]);
  });

  test("a rejection reaches the caller as the native message text, not as an Error", async () => {
    install_fake_ipc(() => {
      throw new Error("Acilacak dosya bulunamadi.\nDosya: C:\\yok.xlsx");
    });
    await expect(dosya_var_mi({ dosya: "C:\\yok.xlsx" })).rejects.toBe("Acilacak dosya bulunamadi.\nDosya: C:\\yok.xlsx");
  });

  test.each([
    ['{"ok":true,"value":{"basarili":true,"not":"a\\u0000b"}}', "resolves", { basarili: true, not: "a\u0000b" }],
    ['{"ok":true}', "resolves", undefined],
    ['{"ok":false,"error":"Beklenen konum: /yok/a\\u0000b\\nson"}', "rejects", "Beklenen konum: /yok/a\u0000b\nson"],
  ])("the shell's reply text %s is decoded whole", async (wire, outcome, expected) => {
    const ipc = install_fake_ipc();
    ipc.postMessage.mockResolvedValueOnce(wire);
    const call = dosya_var_mi({ dosya: "/yok" });
    if (outcome === "resolves") await expect(call).resolves.toEqual(expected);
    else await expect(call).rejects.toBe(expected);
  });

  test("a failure of the message handler itself reaches the caller as its text", async () => {
    const ipc = install_fake_ipc();
    ipc.postMessage.mockRejectedValueOnce(new Error("handler gone"));
    await expect(dosya_var_mi({ dosya: "/yok" })).rejects.toBe("handler gone");
  });

  test("outside the shell a call fails with a text and nothing is sent", async () => {
    expect(in_shell()).toBe(false);
    await expect(dosya_var_mi({ dosya: "x" })).rejects.toMatch(/dosya_var_mi/);
    install_fake_ipc();
    expect(in_shell()).toBe(true);
  });

  test("plug-in operations use the contract's names and argument shapes", async () => {
    const ipc = install_fake_ipc(({ cmd }) => (cmd === "plugin:dialog|open" ? ["C:\\a.xlsx"] : null));
    const chosen = await open_dialog({
      title: "Kargo listesini seç",
      filters: [{ name: "Excel dosyaları", extensions: ["xlsx", "xlsm"] }],
    });
    expect(chosen).toEqual(["C:\\a.xlsx"]);
    await reveal_item_in_dir("C:\\a.xlsx");
    await emit("app-ready");
    expect(ipc.calls).toEqual([
      {
        cmd: "plugin:dialog|open",
        args: { options: { title: "Kargo listesini seç", filters: [{ name: "Excel dosyaları", extensions: ["xlsx", "xlsm"] }] } },
      },
      { cmd: "plugin:opener|reveal_item_in_dir", args: { paths: ["C:\\a.xlsx"] } },
      { cmd: "plugin:event|emit", args: { event: "app-ready", payload: null } },
    ]);
  });

  test("a local file URL escapes the whole path under the shell's base", () => {
    expect(local_file_url("C:\\Etiket klasörü\\önizleme#1.png")).toBe(
      "varduna-file://localhost/C%3A%5CEtiket%20klas%C3%B6r%C3%BC%5C%C3%B6nizleme%231.png",
    );
    window.__varduna_file_base = "/file/";
    expect(local_file_url("/tmp/a b.png")).toBe("/file/%2Ftmp%2Fa%20b.png");
  });
});

describe("events", () => {
  test("listen registers with the shell, delivers only its event, and unlisten uses the shell's id", async () => {
    const ipc = install_fake_ipc(({ cmd }) => (cmd === "plugin:event|listen" ? 77 : null));
    const got: unknown[] = [];
    const stop = await listen<{ n: number }>("olay", (payload) => got.push(payload));
    const [listen_call] = ipc.of("plugin:event|listen");
    expect(listen_call?.args.event).toBe("olay");
    expect(typeof listen_call?.args.handler).toBe("number");

    window.__varduna_event!("olay", { n: 1 });
    window.__varduna_event!("başka", { n: 2 });
    await stop();
    await stop();
    window.__varduna_event!("olay", { n: 3 });
    expect(got).toEqual([{ n: 1 }]);
    expect(ipc.of("plugin:event|unlisten")).toEqual([{ cmd: "plugin:event|unlisten", args: { event: "olay", eventId: 77 } }]);
  });

  test("a failed registration delivers nothing", async () => {
    install_fake_ipc(() => {
      throw new Error("Command plugin:event|listen not allowed by ACL");
    });
    const handler = vi.fn();
    await expect(listen("olay", handler)).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    window.__varduna_event!("olay", null);
    expect(handler).not.toHaveBeenCalled();
  });

  test("a throwing handler does not keep the event from the others", async () => {
    install_fake_ipc();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const second = vi.fn();
    const stop_first = await listen("olay", () => {
      throw new Error("x");
    });
    const stop_second = await listen("olay", second);
    window.__varduna_event!("olay", 5);
    expect(second).toHaveBeenCalledWith(5);
    await stop_first();
    await stop_second();
  });

  test("the four drag events arrive as one typed stream", async () => {
    const ipc = install_fake_ipc();
    const got: DragDropEvent[] = [];
    const stop = await listen_drag_drop((event) => got.push(event));
    expect(ipc.of("plugin:event|listen").map((c) => c.args.event)).toEqual([
      "varduna://drag-enter",
      "varduna://drag-over",
      "varduna://drag-drop",
      "varduna://drag-leave",
    ]);
    window.__varduna_event!("varduna://drag-enter", { paths: ["C:\\a.xlsx"], position: { x: 10, y: 20 } });
    window.__varduna_event!("varduna://drag-over", { position: { x: 11, y: 21 } });
    window.__varduna_event!("varduna://drag-drop", { paths: ["C:\\a.xlsx", 5], position: { x: 12, y: 22 } });
    window.__varduna_event!("varduna://drag-leave", null);
    expect(got).toEqual([
      { type: "enter", paths: ["C:\\a.xlsx"], position: { x: 10, y: 20 } },
      { type: "over", position: { x: 11, y: 21 } },
      { type: "drop", paths: ["C:\\a.xlsx"], position: { x: 12, y: 22 } },
      { type: "leave" },
    ]);
    await stop();
    expect(ipc.of("plugin:event|unlisten")).toHaveLength(4);
    window.__varduna_event!("varduna://drag-leave", null);
    expect(got).toHaveLength(4);
  });

  test("when one drag registration fails, those already made are released", async () => {
    let listens = 0;
    const ipc = install_fake_ipc((message) => {
      if (message.cmd === "plugin:event|listen" && ++listens === 3) throw new Error("refused");
      return default_answer(message);
    });
    const handler = vi.fn();
    await expect(listen_drag_drop(handler)).rejects.toBe("refused");
    expect(ipc.of("plugin:event|unlisten").map((c) => c.args.event)).toEqual([
      "varduna://drag-enter",
      "varduna://drag-over",
    ]);
    window.__varduna_event!("varduna://drag-enter", { paths: [], position: { x: 0, y: 0 } });
    expect(handler).not.toHaveBeenCalled();
  });
});

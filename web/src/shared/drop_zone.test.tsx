import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { default_answer, install_fake_ipc, remove_fake_ipc, type IpcMessage } from "../native/fake_ipc";
import { drop_position_inside, use_drop_zone, type DropZoneOptions } from "./drop_zone";

const zone_rect = new DOMRect(100, 50, 200, 100); // left 100, top 50, right 300, bottom 150

function zone_element(): Element {
  const element = document.createElement("div");
  element.getBoundingClientRect = () => zone_rect;
  return element;
}

describe("drop_position_inside", () => {
  test.each([
    ["inside", { x: 200, y: 100 }, 1, true],
    ["on the corners", { x: 100, y: 50 }, 1, true],
    ["on the far corner", { x: 300, y: 150 }, 1, true],
    ["just left", { x: 99.9, y: 100 }, 1, false],
    ["just below", { x: 200, y: 150.1 }, 1, false],
    ["150 %: inside only after dividing", { x: 420, y: 210 }, 1.5, true],
    ["150 %: outside only after dividing", { x: 150, y: 60 }, 1.5, false],
    ["no position", { x: Number.NaN, y: Number.NaN }, 1, false],
  ])("%s", (_name, position, ratio, inside) => {
    expect(drop_position_inside(zone_element(), position, ratio)).toBe(inside);
  });

  test("no zone element is never inside; no ratio reported counts as 1", () => {
    expect(drop_position_inside(null, { x: 200, y: 100 }, 1)).toBe(false);
    vi.spyOn(window, "devicePixelRatio", "get").mockReturnValue(0);
    expect(drop_position_inside(zone_element(), { x: 299, y: 149 })).toBe(true);
  });
});

function Zone({ on_drop, options }: { on_drop: (paths: string[]) => void; options?: DropZoneOptions }) {
  const ref = useRef<HTMLDivElement>(null);
  const over = use_drop_zone(ref, on_drop, options);
  return <div ref={ref} data-testid="zone" data-over={String(over)} />;
}

const send = (event: string, payload: unknown) => act(() => window.__varduna_event!(event, payload));
const over_state = () => screen.getByTestId("zone").dataset.over;

describe("use_drop_zone", () => {
  beforeEach(() => {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(zone_rect);
    vi.spyOn(window, "devicePixelRatio", "get").mockReturnValue(1.5);
  });
  afterEach(() => {
    cleanup();
    remove_fake_ipc();
  });

  test("highlights while the drag is over the zone and hands a drop inside to the screen", async () => {
    const ipc = install_fake_ipc();
    const on_drop = vi.fn();
    render(<Zone on_drop={on_drop} />);
    await waitFor(() => expect(ipc.of("plugin:event|listen")).toHaveLength(4));

    send("varduna://drag-enter", { paths: ["C:\\a.xlsx"], position: { x: 420, y: 210 } });
    expect(over_state()).toBe("true");
    send("varduna://drag-over", { position: { x: 150, y: 60 } });
    expect(over_state()).toBe("false");
    send("varduna://drag-over", { position: { x: 300, y: 150 } });
    expect(over_state()).toBe("true");
    send("varduna://drag-leave", null);
    expect(over_state()).toBe("false");

    send("varduna://drag-drop", { paths: ["C:\\dis.xlsx"], position: { x: 10, y: 10 } });
    expect(on_drop).not.toHaveBeenCalled();
    send("varduna://drag-over", { position: { x: 300, y: 150 } });
    send("varduna://drag-drop", { paths: ["C:\\a.csv", "C:\\b.XLSM"], position: { x: 300, y: 150 } });
    expect(over_state()).toBe("false");
    expect(on_drop).toHaveBeenCalledExactlyOnceWith(["C:\\a.csv", "C:\\b.XLSM"]);
  });

  test("leaving the screen stops listening; a registration finishing later is released at once", async () => {
    let release_last: () => void = () => undefined;
    let listens = 0;
    const ipc = install_fake_ipc((message: IpcMessage) => {
      if (message.cmd === "plugin:event|listen" && ++listens === 4) {
        return new Promise((done) => (release_last = () => done(default_answer(message))));
      }
      return default_answer(message);
    });
    const on_drop = vi.fn();
    const view = render(<Zone on_drop={on_drop} />);
    await waitFor(() => expect(ipc.of("plugin:event|listen")).toHaveLength(4));
    view.unmount();
    expect(ipc.of("plugin:event|unlisten")).toHaveLength(0);
    await act(async () => release_last());
    await waitFor(() => expect(ipc.of("plugin:event|unlisten")).toHaveLength(4));
    window.__varduna_event!("varduna://drag-drop", { paths: ["C:\\a.xlsx"], position: { x: 300, y: 150 } });
    expect(on_drop).not.toHaveBeenCalled();
  });

  test("a new listen key registers anew; a disabled zone does not listen", async () => {
    const ipc = install_fake_ipc();
    const view = render(<Zone on_drop={vi.fn()} options={{ listen_key: "uretim" }} />);
    await waitFor(() => expect(ipc.of("plugin:event|listen")).toHaveLength(4));
    view.rerender(<Zone on_drop={vi.fn()} options={{ listen_key: "tevo" }} />);
    await waitFor(() => expect(ipc.of("plugin:event|listen")).toHaveLength(8));
    expect(ipc.of("plugin:event|unlisten")).toHaveLength(4);
    view.rerender(<Zone on_drop={vi.fn()} options={{ listen_key: "toplam", enabled: false }} />);
    await waitFor(() => expect(ipc.of("plugin:event|unlisten")).toHaveLength(8));
    expect(ipc.of("plugin:event|listen")).toHaveLength(8);
  });

  test("a failed registration is one console line and the screen works on", async () => {
    install_fake_ipc(() => {
      throw new Error("Command plugin:event|listen not allowed by ACL");
    });
    const console_error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(<Zone on_drop={vi.fn()} options={{ failure_line: "Barkod sürükle-bırak dinleyicisi başlatılamadı" }} />);
    await waitFor(() => expect(console_error).toHaveBeenCalledTimes(1));
    expect(console_error.mock.calls[0]).toEqual([
      "Barkod sürükle-bırak dinleyicisi başlatılamadı",
      "Command plugin:event|listen not allowed by ACL",
    ]);
    expect(over_state()).toBe("false");
  });
});

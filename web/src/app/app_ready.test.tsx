import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc, remove_fake_ipc } from "../native/fake_ipc";

afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

describe("app-ready", () => {
  let frames: FrameRequestCallback[] = [];
  const run_frame = () => {
    const now = frames;
    frames = [];
    for (const frame of now) frame(0);
  };

  beforeEach(() => {
    vi.resetModules(); // a fresh module is a fresh page load
    frames = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((frame) => {
      frames.push(frame);
      return frames.length;
    });
  });
  async function fresh_app_root() {
    return (await import("./AppRoot")).AppRoot;
  }

  test("a visible page sends it once, after two animation frames, however often AppRoot mounts", async () => {
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("visible");
    const ipc = install_fake_ipc();
    const FreshRoot = await fresh_app_root();
    const view = render(<FreshRoot />);
    run_frame();
    await act(async () => undefined);
    expect(ipc.of("plugin:event|emit")).toHaveLength(0);
    run_frame();
    await waitFor(() => expect(ipc.of("plugin:event|emit")).toHaveLength(1));
    expect(ipc.of("plugin:event|emit")[0]?.args).toEqual({ event: "app-ready", payload: null });

    view.unmount();
    render(<FreshRoot />);
    run_frame();
    run_frame();
    await act(async () => undefined);
    expect(ipc.of("plugin:event|emit")).toHaveLength(1);
  });

  test("a hidden window (realized, not yet shown) gets it at once, without waiting for frames", async () => {
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    const ipc = install_fake_ipc();
    const FreshRoot = await fresh_app_root();
    render(<FreshRoot />);
    await waitFor(() => expect(ipc.of("plugin:event|emit")).toHaveLength(1));
    expect(frames).toHaveLength(0);
  });

  test("a failed send is ignored and not retried", async () => {
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    const ipc = install_fake_ipc(() => {
      throw new Error("Command plugin:event|emit not allowed by ACL");
    });
    const FreshRoot = await fresh_app_root();
    const view = render(<FreshRoot />);
    await waitFor(() => expect(ipc.of("plugin:event|emit")).toHaveLength(1));
    view.unmount();
    render(<FreshRoot />);
    await act(async () => undefined);
    expect(ipc.of("plugin:event|emit")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Raporlar" })).not.toBeNull();
  });
});

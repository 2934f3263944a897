// Test support: a stand-in for the shell's "ipc" handler that records every call.
import { vi } from "vitest";

export interface IpcMessage {
  cmd: string;
  args: Record<string, unknown>;
}

export type Answer = (message: IpcMessage) => unknown;

let next_event_id = 100;

// Event plug-in calls succeed (listen answers a fresh event id); everything else answers null.
export const default_answer: Answer = ({ cmd }) => (cmd === "plugin:event|listen" ? next_event_id++ : null);

export function install_fake_ipc(answer: Answer = default_answer) {
  const calls: IpcMessage[] = [];
  // Answers as the shell does: the reply's JSON text; a throw is a rejection with its message text.
  const postMessage = vi.fn(async (message: IpcMessage) => {
    calls.push(message);
    try {
      return JSON.stringify({ ok: true, value: await answer(message) });
    } catch (error) {
      return JSON.stringify({ ok: false, error: error instanceof Error ? error.message : error });
    }
  });
  window.webkit = { messageHandlers: { ipc: { postMessage } } };
  return {
    calls,
    postMessage,
    of: (cmd: string) => calls.filter((call) => call.cmd === cmd),
  };
}

export function remove_fake_ipc(): void {
  delete window.webkit;
}

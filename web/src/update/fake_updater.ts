// Test support: a fake shell whose updater offers a version, sends progress events while it
// downloads and answers or fails as told.
import { default_answer, install_fake_ipc } from "../native/fake_ipc";
import { update_progress_event, type UpdateOffer, type UpdateProgress } from "../native";

export interface FakeUpdater {
  offer?: UpdateOffer | null;
  check_error?: unknown;
  events?: UpdateProgress[];
  install_error?: unknown;
  // When set, download_and_install waits for it before answering.
  install_gate?: Promise<void>;
}

export function install_fake_updater(updater: FakeUpdater) {
  return install_fake_ipc(async (message) => {
    if (message.cmd === "plugin:updater|check") {
      if (updater.check_error !== undefined) throw updater.check_error;
      return updater.offer ?? null;
    }
    if (message.cmd === "plugin:updater|download_and_install") {
      for (const event of updater.events ?? []) window.__varduna_event?.(update_progress_event, event);
      await updater.install_gate;
      if (updater.install_error !== undefined) throw updater.install_error;
      return null;
    }
    return default_answer(message);
  });
}

// The shell's updater: the check for a newer version and its download and install with progress.
import { listen } from "./events";
import { invoke } from "./transport";

export interface UpdateOffer {
  version: string;
  currentVersion?: string;
  notes?: string;
  pubDate?: string;
}

// The progress events of a download, in order: one start, chunks, one finish.
export type UpdateProgress =
  | { event: "start"; contentLength: number | null }
  | { event: "progress"; chunkLength: number }
  | { event: "finish" };

export const update_progress_event = "varduna://update-progress";

// Null when no newer version is offered.
export const check_update = () => invoke<UpdateOffer | null>("plugin:updater|check", {});

// Downloads, verifies and installs the offer of the last check; completes once it is installed.
export async function download_and_install_update(on_progress: (event: UpdateProgress) => void): Promise<void> {
  const stop = await listen<UpdateProgress>(update_progress_event, on_progress);
  try {
    await invoke<unknown>("plugin:updater|download_and_install", {});
  } finally {
    await stop().catch(() => undefined);
  }
}

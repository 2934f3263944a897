// The one place that knows how a call reaches the native side: the web view's script message
// handler "ipc", which answers with a promise.

interface IpcHandler {
  postMessage(message: { cmd: string; args: unknown }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } };
    __varduna_event?: (name: string, payload: unknown) => void;
    __varduna_file_base?: string;
  }
}

export type Args = Record<string, unknown>;

// True when the page runs inside the program (or the test server), false in a plain browser.
export function in_shell(): boolean {
  return typeof window !== "undefined" && window.webkit?.messageHandlers?.ipc !== undefined;
}

// Calls one native command or plug-in command. A failure arrives as the native message text
// (a plain string), never as an Error, so screens show it unchanged.
export async function invoke<T>(cmd: string, args: Args = {}): Promise<T> {
  const ipc = typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.ipc;
  if (ipc === undefined) throw `Masaüstü uygulaması dışında çalışıyor: ${cmd} çağrılamadı`;
  try {
    return (await ipc.postMessage({ cmd, args })) as T;
  } catch (error) {
    throw error instanceof Error ? error.message : error;
  }
}

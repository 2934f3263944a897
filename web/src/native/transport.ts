// The one place that knows how a call reaches the native side: the web view's script message
// handler "ipc", which answers with a promise of the reply's JSON text, {"ok":true,"value":...} or
// {"ok":false,"error":"..."}, in the window as from the test server. The page decodes it here, so
// every text of a reply arrives whole.

interface IpcHandler {
  postMessage(message: { cmd: string; args: unknown }): Promise<string>;
}

type IpcReply = { ok: true; value: unknown } | { ok: false; error: string };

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
  let text: string;
  try {
    text = await ipc.postMessage({ cmd, args });
  } catch (error) {
    throw error instanceof Error ? error.message : error;
  }
  const reply = JSON.parse(text) as IpcReply;
  if (!reply.ok) throw reply.error;
  return reply.value as T;
}

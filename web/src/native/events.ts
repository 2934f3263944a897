// Events between page and shell. The shell delivers an event by calling
// window.__varduna_event(name, payload); the page keeps its own listener table and tells the
// shell which events it wants through the event plug-in.
import { invoke } from "./transport";

type Handler = (payload: unknown) => void;

export type Unlisten = () => Promise<void>;

const listeners = new Map<number, { event: string; handler: Handler }>();
let next_handler_id = 1;

function dispatch(name: string, payload: unknown): void {
  // A copy: a handler may stop listening while the event is delivered.
  for (const { event, handler } of [...listeners.values()]) {
    if (event !== name) continue;
    try {
      handler(payload);
    } catch (error) {
      console.error(`"${name}" olay dinleyicisi hata verdi`, error);
    }
  }
}

if (typeof window !== "undefined") window.__varduna_event = dispatch;

export async function emit(event: string, payload: unknown = null): Promise<void> {
  await invoke<unknown>("plugin:event|emit", { event, payload });
}

// Registers a handler for one event; the returned function stops it (once; later calls do nothing).
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const handler_id = next_handler_id++;
  listeners.set(handler_id, { event, handler: handler as Handler });
  let event_id: number;
  try {
    const reply = await invoke<unknown>("plugin:event|listen", { event, handler: handler_id });
    event_id = typeof reply === "number" ? reply : handler_id;
  } catch (error) {
    listeners.delete(handler_id);
    throw error;
  }
  let stopped = false;
  return async () => {
    if (stopped) return;
    stopped = true;
    listeners.delete(handler_id);
    await invoke<unknown>("plugin:event|unlisten", { event, eventId: event_id });
  };
}

export interface DragPosition {
  x: number; // physical pixels
  y: number;
}

export type DragDropEvent =
  | { type: "enter"; paths: string[]; position: DragPosition }
  | { type: "over"; position: DragPosition }
  | { type: "drop"; paths: string[]; position: DragPosition }
  | { type: "leave" };

interface DragPayload {
  paths?: unknown;
  position?: { x?: unknown; y?: unknown };
}

function paths_of(payload: DragPayload | null): string[] {
  const paths = payload?.paths;
  return Array.isArray(paths) ? paths.filter((p): p is string => typeof p === "string") : [];
}

function position_of(payload: DragPayload | null): DragPosition {
  const x = Number(payload?.position?.x);
  const y = Number(payload?.position?.y);
  return { x: Number.isFinite(x) ? x : Number.NaN, y: Number.isFinite(y) ? y : Number.NaN };
}

// Files dragged onto the window from outside the program. Listens to all four drag events or,
// when one registration fails, to none.
export async function listen_drag_drop(handler: (event: DragDropEvent) => void): Promise<Unlisten> {
  const registrations: Array<[string, (payload: DragPayload | null) => void]> = [
    ["varduna://drag-enter", (p) => handler({ type: "enter", paths: paths_of(p), position: position_of(p) })],
    ["varduna://drag-over", (p) => handler({ type: "over", position: position_of(p) })],
    ["varduna://drag-drop", (p) => handler({ type: "drop", paths: paths_of(p), position: position_of(p) })],
    ["varduna://drag-leave", () => handler({ type: "leave" })],
  ];
  const stops: Unlisten[] = [];
  const stop_all: Unlisten = async () => {
    await Promise.allSettled(stops.map((stop) => stop()));
  };
  try {
    for (const [event, on_event] of registrations) stops.push(await listen<DragPayload | null>(event, on_event));
  } catch (error) {
    await stop_all();
    throw error;
  }
  return stop_all;
}

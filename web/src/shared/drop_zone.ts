// Drop zones: parts of a screen that take files dragged onto the window. The shell reports one
// position for the whole window, so every zone tests its own rectangle.
import { useEffect, useRef, useState, type RefObject } from "react";
import { listen_drag_drop, type DragPosition, type Unlisten } from "../native";

// Positions come in physical pixels; the zone's rectangle is in CSS pixels.
export function drop_position_inside(
  zone: Element | null,
  position: DragPosition,
  pixel_ratio: number = window.devicePixelRatio || 1,
): boolean {
  if (zone === null) return false;
  const x = position.x / pixel_ratio;
  const y = position.y / pixel_ratio;
  const rect = zone.getBoundingClientRect();
  return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

export interface DropZoneOptions {
  // False: the zone does not listen (the report screen's "Toplam" tab).
  enabled?: boolean;
  // A change registers the listener anew (the report screen's tab).
  listen_key?: unknown;
  // Developer console line when the registration fails.
  failure_line?: string;
}

// Listens while the calling screen is shown; answers whether a drag is over the zone.
export function use_drop_zone(
  zone: RefObject<Element | null>,
  on_drop: (paths: string[]) => void,
  { enabled = true, listen_key, failure_line = "Dosya sürükle-bırak dinleyicisi başlatılamadı" }: DropZoneOptions = {},
): boolean {
  const [over, set_over] = useState(false);
  const on_drop_ref = useRef(on_drop);
  on_drop_ref.current = on_drop;
  const failure_line_ref = useRef(failure_line);
  failure_line_ref.current = failure_line;

  useEffect(() => {
    if (!enabled) return undefined;
    let gone = false;
    let unlisten: Unlisten | null = null;
    listen_drag_drop((event) => {
      if (gone) return;
      switch (event.type) {
        case "enter":
        case "over":
          set_over(drop_position_inside(zone.current, event.position));
          break;
        case "leave":
          set_over(false);
          break;
        case "drop":
          set_over(false);
          if (drop_position_inside(zone.current, event.position)) on_drop_ref.current(event.paths);
          break;
      }
    }).then(
      (stop) => {
        // The screen may have gone while the registration was under way.
        if (gone) stop().catch(() => undefined);
        else unlisten = stop;
      },
      (error: unknown) => console.error(failure_line_ref.current, error),
    );
    return () => {
      gone = true;
      set_over(false);
      unlisten?.().catch(() => undefined);
    };
  }, [enabled, listen_key, zone]);

  return over;
}

// The pill behind the active button of a tab bar, placed from the layout after each change.
import { useCallback, useLayoutEffect, useRef, useState } from "react";

export interface IndicatorRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

// The button's rectangle relative to its bar.
export function sliding_indicator(bar: Box, button: Box): IndicatorRect {
  return { left: button.left - bar.left, top: button.top - bar.top, width: button.width, height: button.height };
}

// `measure_key` changes whenever the pill must be measured again (the active key, the theme...).
// The rectangle is null until the first measurement: the pill is not drawn before it.
export function use_sliding_indicator<K extends string>(active_key: K, measure_key: unknown = undefined, on_resize = false) {
  const bar_ref = useRef<HTMLDivElement | null>(null);
  const buttons = useRef(new Map<K, HTMLElement>());
  const [rect, set_rect] = useState<IndicatorRect | null>(null);

  const measure = useCallback(() => {
    const bar = bar_ref.current;
    const button = buttons.current.get(active_key);
    if (!bar || !button) return;
    // The pill is placed inside the bar's border, so offsets count from the border's inner edge.
    const outer = bar.getBoundingClientRect();
    const inner = { left: outer.left + bar.clientLeft, top: outer.top + bar.clientTop, width: 0, height: 0 };
    const next = sliding_indicator(inner, button.getBoundingClientRect());
    set_rect((old) =>
      old && old.left === next.left && old.top === next.top && old.width === next.width && old.height === next.height
        ? old
        : next,
    );
  }, [active_key]);

  useLayoutEffect(measure, [measure, measure_key]);

  useLayoutEffect(() => {
    if (!on_resize) return undefined;
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [measure, on_resize]);

  const button_ref = useCallback(
    (key: K) => (element: HTMLElement | null) => {
      if (element) buttons.current.set(key, element);
      else buttons.current.delete(key);
    },
    [],
  );

  return { bar_ref, button_ref, rect };
}

// The theme and the automatic-update switch: read from storage once, written back on start and
// on every change.
import { useLayoutEffect, useState } from "react";
import { storage_keys } from "../shared/storage";

export type Theme = "light" | "dark";

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // the page works on with the value in memory
  }
}

// Only a stored "dark" selects the dark look.
export function stored_theme(): Theme {
  return read(storage_keys.theme) === "dark" ? "dark" : "light";
}

// On unless "false" is stored.
export function stored_auto_update(): boolean {
  return read(storage_keys.auto_update) !== "false";
}

export function use_theme() {
  const [theme, set_theme] = useState<Theme>(stored_theme);
  useLayoutEffect(() => {
    document.documentElement.classList.toggle("dark", theme === "dark");
    write(storage_keys.theme, theme);
  }, [theme]);
  return [theme, set_theme] as const;
}

export function use_auto_update() {
  const [enabled, set_enabled] = useState<boolean>(stored_auto_update);
  useLayoutEffect(() => {
    write(storage_keys.auto_update, enabled ? "true" : "false");
  }, [enabled]);
  return [enabled, set_enabled] as const;
}

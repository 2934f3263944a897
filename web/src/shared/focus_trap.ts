// Keeps the keyboard inside an open dialog: focus moves into it when it opens, Tab and Shift+Tab go
// round its controls, Escape asks it to close, and when it closes focus goes back to the control
// that had it before (the button that opened it).
import { useEffect, useRef, useState, type RefObject } from "react";

const focusable =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

// The open dialogs, the newest last; only the newest answers the keyboard.
const open_dialogs: object[] = [];

export function use_focus_trap(dialog: RefObject<HTMLElement | null>, on_escape: () => void): void {
  // Taken while rendering, before a field of the dialog can take the focus.
  const [opener] = useState(() => document.activeElement);
  const on_escape_ref = useRef(on_escape);
  on_escape_ref.current = on_escape;

  useEffect(() => {
    const root = dialog.current;
    if (root === null) return undefined;
    const token = {};
    open_dialogs.push(token);
    const controls = () => [...root.querySelectorAll<HTMLElement>(focusable)];
    if (!root.contains(document.activeElement)) {
      (root.querySelector<HTMLElement>("[data-autofocus]") ?? controls()[0] ?? root).focus();
    }

    const on_key = (event: KeyboardEvent) => {
      if (open_dialogs.at(-1) !== token) return;
      if (event.key === "Escape") {
        event.preventDefault();
        on_escape_ref.current();
        return;
      }
      if (event.key !== "Tab") return;
      const list = controls();
      const first = list[0] ?? root;
      const last = list.at(-1) ?? root;
      const active = document.activeElement;
      const outside = !root.contains(active);
      const at_edge = event.shiftKey ? active === first || active === root : active === last;
      if (outside || at_edge) {
        event.preventDefault();
        (event.shiftKey ? last : first).focus();
      }
    };
    document.addEventListener("keydown", on_key);

    return () => {
      document.removeEventListener("keydown", on_key);
      open_dialogs.splice(open_dialogs.indexOf(token), 1);
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, [dialog, opener]);
}

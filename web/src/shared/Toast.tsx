import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { CircleAlert, CircleCheck, Info, X } from "lucide-react";

export type ToastKind = "success" | "error" | "info";

export interface ToastMessage {
  id: number; // epoch milliseconds at creation, unique per notice
  kind: ToastKind;
  title: string;
  detail?: string;
}

let last_id = 0;

export function make_toast(kind: ToastKind, title: string, detail?: string): ToastMessage {
  last_id = Math.max(Date.now(), last_id + 1);
  return detail === undefined ? { id: last_id, kind, title } : { id: last_id, kind, title, detail };
}

export const toast_duration_ms = { error: 9000, other: 4500 } as const;

const looks = {
  success: {
    box: "border-emerald-300 bg-emerald-50 text-emerald-950 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-50",
    Icon: CircleCheck,
    icon: "text-emerald-600",
  },
  error: {
    box: "border-red-300 bg-red-50 text-red-950 dark:border-red-900 dark:bg-red-950 dark:text-red-50",
    Icon: CircleAlert,
    icon: "text-red-600",
  },
  info: { box: "border-slate-300 bg-white text-slate-900", Icon: Info, icon: "text-slate-500" },
} as const;

// One notice at a time; a new notice replaces the shown one and starts its own timer. Drawn into the
// body and fixed to the window: inside a screen's fading section it would be placed in that section's
// box and scroll away with the page.
export function Toast({ message, on_close }: { message: ToastMessage | null; on_close: () => void }) {
  const on_close_ref = useRef(on_close);
  on_close_ref.current = on_close;
  const id = message?.id;
  const kind = message?.kind;

  useEffect(() => {
    if (id === undefined) return undefined;
    const timer = window.setTimeout(
      () => on_close_ref.current(),
      kind === "error" ? toast_duration_ms.error : toast_duration_ms.other,
    );
    return () => window.clearTimeout(timer);
  }, [id, kind]);

  if (message === null) return null;
  const look = looks[message.kind];
  return createPortal(
    <div
      role={message.kind === "error" ? "alert" : "status"}
      data-toast=""
      className={`fixed top-5 right-5 z-[100] flex w-[min(420px,calc(100vw-40px))] items-start gap-3 rounded-2xl border px-4 py-3 shadow-lg ${look.box}`}
    >
      <look.Icon aria-hidden className={`mt-0.5 size-5 shrink-0 ${look.icon}`} />
      <div className="min-w-0 flex-1">
        <p className="font-semibold">{message.title}</p>
        {message.detail !== undefined && <p className="text-sm wrap-anywhere opacity-75">{message.detail}</p>}
      </div>
      <button
        type="button"
        aria-label="Bildirimi kapat"
        onClick={() => on_close_ref.current()}
        className="rounded-md p-0.5 opacity-60 hover:opacity-100"
      >
        <X aria-hidden className="size-4" />
      </button>
    </div>,
    document.body,
  );
}

import { useEffect, useRef } from "react";
import { CircleAlert } from "lucide-react";

// The red error box of a screen; shown while its text is non-empty. A new text brings the box into
// view (below the sticky header), so a failure started far down a scrolled screen is not missed.
export function ErrorBox({ text, icon = false }: { text: string; icon?: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (text !== "") box.current?.scrollIntoView({ block: "nearest" });
  }, [text]);

  if (text === "") return null;
  return (
    <div
      ref={box}
      role="alert"
      className="mono-status-error flex scroll-mt-56 items-start gap-3 rounded-2xl border px-4 py-3"
    >
      {icon && <CircleAlert aria-hidden className="mt-0.5 size-5 shrink-0 text-red-600" />}
      <div className="min-w-0 flex-1">
        <h3 className="font-semibold text-red-700 dark:text-red-300">Hata oluştu</h3>
        <pre className="mt-2 font-mono text-sm break-words whitespace-pre-wrap text-red-900 dark:text-red-100">{text}</pre>
      </div>
    </div>
  );
}

// The top of a TEVO panel: its title, one line of what it does, and how many files are listed.
import type { ReactNode } from "react";

interface Props {
  title: string;
  children: ReactNode;
  /// Null hides the count.
  count: number | null;
  /// Keeps its own distance to what follows (in a panel that does not space its children).
  spaced?: boolean;
}

export function PanelHeading({ title, children, count, spaced = false }: Props) {
  return (
    <div className={spaced ? "mb-4 flex items-start justify-between gap-3" : "flex items-start justify-between gap-3"}>
      <div>
        <h2 className="text-lg font-semibold">{title}</h2>
        <p className="text-sm text-neutral-500">{children}</p>
      </div>
      {count !== null && (
        <span className="shrink-0 rounded-full bg-neutral-100 px-2.5 py-1 text-xs font-medium text-neutral-700">
          {count} dosya
        </span>
      )}
    </div>
  );
}

// One figure of the period: label, value, an optional detail and an optional per-day line.
import { button_behaviour } from "../shared/button_behaviour";

export interface StatCardProps {
  label: string;
  value: string;
  detail?: string | undefined;
  per_day?: string | undefined;
  on_action?: (() => void) | undefined;
}

export function StatCard({ label, value, detail, per_day, on_action }: StatCardProps) {
  const action = on_action ? { role: "button", ...button_behaviour(on_action) } : {};
  return (
    <div
      {...action}
      data-stat-card={label}
      className={`mono-muted-surface rounded-2xl border border-neutral-200 px-4 py-3 ${
        on_action ? "cursor-pointer transition-colors hover:border-neutral-500" : ""
      }`}
    >
      <div className="text-[11px] font-medium tracking-wide text-neutral-600 uppercase">
        {label}
      </div>
      <div className="mt-1 truncate text-2xl font-bold tracking-tight" title={value}>
        {value}
      </div>
      {detail !== undefined && <div className="text-xs text-neutral-600">{detail}</div>}
      {per_day !== undefined && <div className="mt-0.5 text-xs text-emerald-700 dark:text-emerald-500">{per_day}</div>}
    </div>
  );
}

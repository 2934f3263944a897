// The bar at the bottom of the window that announces a newer version and shows its update.
import type { UpdateProgressLine } from "./use_app_update";

export function UpdateBar({
  version,
  progress,
  on_update,
}: {
  version: string;
  progress: UpdateProgressLine | null;
  on_update: () => void;
}) {
  return (
    <div role="status" aria-label="Güncelleme" className="toast-bar z-50 flex min-w-[300px] flex-col gap-2 px-5 py-3">
      <div className="flex items-center justify-between gap-4">
        <span>Yeni sürüm mevcut: {version}</span>
        {!progress && (
          <button
            type="button"
            onClick={on_update}
            className="rounded-lg px-3 py-1 text-[13px] font-semibold"
            style={{ background: "#ffffff", color: "#111113" }}
          >
            Güncelle
          </button>
        )}
      </div>
      {progress && (
        <div className="flex items-center gap-3">
          {/* Inline colours: the dark theme re-maps the white utility classes. */}
          <div
            data-progress-track=""
            className="h-[6px] w-36 shrink-0 overflow-hidden rounded-full"
            style={{ background: "rgba(255, 255, 255, 0.2)" }}
          >
            <div
              data-progress-fill=""
              className="h-full rounded-full transition-[width] duration-300"
              style={{ width: `${progress.percent ?? 0}%`, background: "#ffffff" }}
            />
          </div>
          <span className="text-[13px] font-medium">
            {progress.message}
            {progress.percent !== undefined ? ` (%${progress.percent})` : ""}
          </span>
        </div>
      )}
    </div>
  );
}

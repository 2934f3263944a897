// The settings dialog: theme, manual update check, automatic updating and the "Hakkında" lines.
import { useEffect, useRef, useState } from "react";
import { Info, Settings, X } from "lucide-react";
import type { Theme } from "../app/app_settings";
import { ActionButton } from "../shared/ActionButton";
import { use_focus_trap } from "../shared/focus_trap";
import { run_update, type UpdateStatus } from "../update/update";
import { ThemeToggle } from "./ThemeToggle";

// The page's own version (the window title carries the program's).
export const page_version = "0.3.0";

// After a check that did not end in an install, the button waits this long before it is usable.
const check_cooldown_ms = 700;

type Section = "general" | "about";

const sections = [
  { key: "general", text: "Genel", Icon: Settings },
  { key: "about", text: "Hakkında", Icon: Info },
] as const;

function status_line(status: UpdateStatus): string {
  const percent = status.phase === "downloading" && status.percent !== undefined ? ` (%${status.percent})` : "";
  return status.message + percent;
}

export function SettingsDialog({
  theme,
  on_theme,
  auto_update,
  on_auto_update,
  on_close,
}: {
  theme: Theme;
  on_theme: (theme: Theme) => void;
  auto_update: boolean;
  on_auto_update: (enabled: boolean) => void;
  on_close: () => void;
}) {
  const [section, set_section] = useState<Section>("general");
  const [checking, set_checking] = useState(false);
  const [status, set_status] = useState<UpdateStatus | null>(null);
  const running = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const dialog = useRef<HTMLDivElement>(null);

  useEffect(() => () => clearTimeout(timer.current), []);
  use_focus_trap(dialog, on_close);

  const check = async () => {
    if (running.current) return;
    running.current = true;
    set_checking(true);
    set_status({ phase: "checking", message: "Güncelleme kontrol ediliyor" });
    // An offered update is installed at once, whatever the automatic-update switch says.
    const end = await run_update(set_status);
    if (end === "installing") return; // the program restarts
    timer.current = setTimeout(() => {
      running.current = false;
      set_checking(false);
    }, check_cooldown_ms);
  };

  return (
    // A click on the overlay does nothing: the dialog closes through its close button or Escape.
    <div className="settings-overlay fixed inset-0 z-50 flex items-center justify-center p-6">
      <div
        ref={dialog}
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-label="Ayarlar"
        className="settings-dialog relative flex max-h-[80vh] min-h-[380px] w-full max-w-[640px] overflow-hidden border border-neutral-200 bg-white shadow-2xl outline-none"
      >
        <nav aria-label="Ayarlar bölümleri" className="mono-muted-surface w-[200px] shrink-0 border-r border-neutral-200 p-4">
          <h2 className="mb-3 px-2 text-sm font-semibold text-neutral-600">Ayarlar</h2>
          <div className="flex flex-col gap-1">
            {sections.map(({ key, text, Icon }) => (
              <button
                key={key}
                type="button"
                aria-pressed={section === key}
                onClick={() => set_section(key)}
                className={`flex items-center gap-2 rounded-lg px-3 py-2 text-left text-sm font-medium transition-colors ${
                  section === key
                    ? "bg-neutral-900 text-white dark:bg-[#ededef] dark:text-[#111113]"
                    : "text-neutral-600 hover:bg-neutral-100"
                }`}
              >
                <Icon aria-hidden className="size-4" />
                {text}
              </button>
            ))}
          </div>
        </nav>
        <div className="flex-1 overflow-y-auto p-6 pr-12">
          {section === "general" ? (
            <div className="flex flex-col gap-6">
              <h3 className="text-lg font-semibold">Genel</h3>
              <section aria-label="Görünüm" className="flex flex-col gap-2">
                <h4 className="text-sm font-semibold text-neutral-500">Görünüm</h4>
                <ThemeToggle theme={theme} on_change={on_theme} />
              </section>
              <section aria-label="Güncellemeler" className="flex flex-col gap-2">
                <h4 className="text-sm font-semibold text-neutral-500">Güncellemeler</h4>
                <ActionButton
                  disabled={checking}
                  onClick={() => void check()}
                  className="mono-primary-button w-full rounded-xl px-4 py-2 text-sm font-semibold"
                >
                  {checking ? "Denetleniyor..." : "Güncellemeleri denetle"}
                </ActionButton>
                {status && (
                  <p data-update-status="" className="text-sm text-neutral-600">
                    {status_line(status)}
                  </p>
                )}
              </section>
              <section className="flex flex-col gap-1">
                <label className="flex items-center gap-2 text-sm font-medium">
                  <input type="checkbox" checked={auto_update} onChange={() => on_auto_update(!auto_update)} />
                  Otomatik güncelleştir
                </label>
                <p className="text-xs text-neutral-500">Yeni sürüm bulunduğunda otomatik olarak indirilip kurulur.</p>
              </section>
            </div>
          ) : (
            <div className="flex flex-col gap-3">
              <h3 className="text-lg font-semibold">Hakkında</h3>
              <p className="text-sm">Varduna Zovev {page_version}</p>
              <p className="text-sm text-neutral-600">Varduna operasyon süreçleri için geliştirilmiş masaüstü uygulaması.</p>
            </div>
          )}
        </div>
        <button
          type="button"
          aria-label="Kapat"
          onClick={on_close}
          className="absolute top-3 right-3 rounded-lg p-1.5 text-neutral-500 hover:bg-neutral-100 hover:text-neutral-900"
        >
          <X aria-hidden className="size-5" />
        </button>
      </div>
    </div>
  );
}

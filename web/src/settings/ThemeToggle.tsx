// The two theme options with a pill under the active one.
import { Moon, Sun } from "lucide-react";
import type { Theme } from "../app/app_settings";
import { ActionButton } from "../shared/ActionButton";
import { use_sliding_indicator } from "../shared/sliding_indicator";

const options = [
  { key: "light", text: "Açık", Icon: Sun },
  { key: "dark", text: "Koyu", Icon: Moon },
] as const;

export function ThemeToggle({ theme, on_change }: { theme: Theme; on_change: (theme: Theme) => void }) {
  // Measured again after every theme change and every resize of the window.
  const { bar_ref, button_ref, rect } = use_sliding_indicator<Theme>(theme, theme, true);
  return (
    <div
      ref={bar_ref}
      role="group"
      aria-label="Tema"
      className="relative flex w-fit items-center gap-1 rounded-xl border border-neutral-200 p-1"
    >
      {rect && (
        <span
          aria-hidden
          data-theme-pill=""
          className="theme-toggle-pill absolute rounded-lg shadow-sm"
          style={{ ...rect, background: theme === "dark" ? "#2c2c31" : "#ffffff" }}
        />
      )}
      {options.map(({ key, text, Icon }) => {
        const active = key === theme;
        return (
          <ActionButton
            key={key}
            ref={button_ref(key)}
            aria-pressed={active}
            disabled={active}
            onClick={() => on_change(key)}
            className={`relative z-10 flex items-center gap-2 rounded-lg px-3 py-1.5 text-sm font-medium transition-colors ${
              active ? "text-neutral-900" : "text-neutral-500 hover:text-neutral-900"
            }`}
          >
            <Icon aria-hidden className="size-4" />
            {text}
          </ActionButton>
        );
      })}
    </div>
  );
}

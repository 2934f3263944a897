// The two levels of navigation: a bar of tab buttons with the sliding pill behind the active one.
import type { ComponentType, SVGProps } from "react";
import { use_sliding_indicator } from "../shared/sliding_indicator";

export interface Tab<K extends string> {
  key: K;
  text: string;
  Icon: ComponentType<SVGProps<SVGSVGElement>>;
}

interface TabButtonProps {
  text: string;
  Icon: Tab<string>["Icon"];
  active: boolean;
  on_click: () => void;
  button_ref: (element: HTMLElement | null) => void;
}

const tab_colour = (active: boolean) =>
  active ? "text-white" : "text-neutral-600 hover:text-neutral-900";

function tab_button(size: string, { text, Icon, active, on_click, button_ref }: TabButtonProps) {
  return (
    <button
      ref={button_ref}
      type="button"
      aria-pressed={active}
      onClick={on_click}
      className={`relative z-10 flex items-center gap-2 rounded-xl transition-colors duration-200 ${size} ${tab_colour(active)}`}
    >
      <Icon aria-hidden className="size-4" />
      {text}
    </button>
  );
}

export function MainTabButton(props: TabButtonProps) {
  return tab_button("px-4 py-2 text-sm font-semibold", props);
}

export function SubTabButton(props: TabButtonProps) {
  return tab_button("px-3.5 py-1.5 text-[13px] font-medium", props);
}

export function TabBar<K extends string>({
  tabs,
  active,
  on_choose,
  variant,
  label,
}: {
  tabs: readonly Tab<K>[];
  active: K;
  on_choose: (key: K) => void;
  variant: "main" | "sub";
  label?: string;
}) {
  const { bar_ref, button_ref, rect } = use_sliding_indicator(active);
  const Button = variant === "main" ? MainTabButton : SubTabButton;
  return (
    <nav aria-label={label}>
      <div
        ref={bar_ref}
        className={`relative flex w-fit items-center gap-1 rounded-2xl p-1 ${
          variant === "main" ? "mono-muted-surface border border-neutral-200" : ""
        }`}
      >
        {rect && (
          <span
            aria-hidden
            data-sliding-pill=""
            className={`sliding-tab-pill absolute rounded-xl bg-emerald-600 ${
              variant === "main" ? "shadow-[0_8px_22px_-8px_rgba(5,150,105,0.7)]" : ""
            }`}
            style={{ left: rect.left, top: rect.top, width: rect.width, height: rect.height }}
          />
        )}
        {tabs.map(({ key, text, Icon }) => (
          <Button
            key={key}
            text={text}
            Icon={Icon}
            active={key === active}
            on_click={() => on_choose(key)}
            button_ref={button_ref(key)}
          />
        ))}
      </div>
    </nav>
  );
}

// The printer choice of the label half: a button that opens a list of the installed printers.
import { useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { ChevronDown, LoaderCircle } from "lucide-react";
import { yazici_listele_cmd, type PrinterInfo } from "../native";
import { button_behaviour } from "../shared/button_behaviour";
import { printer_online_state } from "./printer_state";

// The printer list of the screen: read once when the screen is created, and again whenever a
// printer is chosen. A failed list call changes nothing.
export function use_printers() {
  const [printers, set_printers] = useState<PrinterInfo[]>([]);
  const [loading, set_loading] = useState(true);
  const [chosen, set_chosen] = useState("");
  const [refreshing, set_refreshing] = useState<string | null>(null);

  useEffect(() => {
    let gone = false;
    yazici_listele_cmd()
      .then(
        (list) => {
          if (gone) return;
          set_printers(list);
          const first = list[0];
          if (first !== undefined) set_chosen((current) => (current === "" ? first.ad : current));
        },
        () => undefined,
      )
      .finally(() => {
        if (!gone) set_loading(false);
      });
    return () => {
      gone = true;
    };
  }, []);

  const choose = async (name: string) => {
    set_chosen(name);
    set_refreshing(name);
    try {
      set_printers(await yazici_listele_cmd());
    } catch {
      // the list stays as it was
    }
    set_refreshing(null);
  };

  return { printers, loading, chosen, refreshing, choose };
}

export type PrintersState = ReturnType<typeof use_printers>;

function Spinner() {
  return <LoaderCircle aria-hidden className="size-3 shrink-0 animate-spin text-neutral-500" />;
}

function PrinterLine({ printer, refreshing }: { printer: PrinterInfo; refreshing: boolean }) {
  const state = printer_online_state(printer.durum);
  return (
    <>
      {refreshing ? (
        <Spinner />
      ) : (
        <span aria-hidden data-dot className={`size-2.5 shrink-0 rounded-full ${state.dot_class}`} />
      )}
      <span className="min-w-0 flex-1 truncate text-left">{printer.ad}</span>
      <span className={`shrink-0 text-xs ${state.text_class}`}>{state.label}</span>
    </>
  );
}

export function PrinterPicker({ printers: { printers, loading, chosen, refreshing, choose } }: { printers: PrintersState }) {
  const [open, set_open] = useState(false);
  // The row that holds the list's one Tab stop, where the arrow keys start.
  const [active, set_active] = useState(0);
  const picker = useRef<HTMLDivElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const rows = useRef<(HTMLLIElement | null)[]>([]);

  useEffect(() => {
    if (!open) return undefined;
    const close_outside = (event: MouseEvent) => {
      if (!picker.current?.contains(event.target as Node)) set_open(false);
    };
    document.addEventListener("mousedown", close_outside);
    return () => document.removeEventListener("mousedown", close_outside);
  }, [open]);

  // The list takes the focus on its active row when it opens, so that the arrow keys work at once.
  useEffect(() => {
    if (open) rows.current[active]?.focus();
  }, [open]);

  const current = printers.find((printer) => printer.ad === chosen);

  const open_or_close = () => {
    if (!open) set_active(Math.max(0, printers.findIndex((printer) => printer.ad === chosen)));
    set_open(!open);
  };

  // The rows go away with the list; their focus would fall to the page's body.
  const close_to_toggle = () => {
    toggle.current?.focus();
    set_open(false);
  };

  const move_to = (index: number) => {
    const row = Math.min(Math.max(index, 0), printers.length - 1);
    set_active(row);
    rows.current[row]?.focus();
  };

  const list_keys: Record<string, () => void> = {
    ArrowDown: () => move_to(active + 1),
    ArrowUp: () => move_to(active - 1),
    Home: () => move_to(0),
    End: () => move_to(printers.length - 1),
  };

  return (
    <div
      ref={picker}
      className="relative"
      onKeyDown={(event) => {
        if (!open) return;
        if (event.key === "Escape") {
          event.preventDefault();
          close_to_toggle();
        } else if (event.key === "Tab") {
          // Leaving by Tab closes the list, which would cover what follows; the key then moves on
          // from the picker button (Shift+Tab from a row stops on it), with the rows already gone.
          const from_list = event.target !== toggle.current;
          flushSync(close_to_toggle);
          if (from_list && event.shiftKey) event.preventDefault();
        }
      }}
    >
      <span id="tevo-printer-label" className="mb-1.5 block text-sm font-medium text-neutral-700">
        Yazıcı
      </span>
      <button
        ref={toggle}
        type="button"
        aria-labelledby="tevo-printer-label tevo-printer-value"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={open_or_close}
        className="mono-secondary-button flex w-full items-center gap-2.5 rounded-xl px-3 py-2.5 text-sm"
      >
        <span id="tevo-printer-value" className="flex min-w-0 flex-1 items-center gap-2.5">
          {loading ? (
            <>
              <Spinner />
              <span className="text-neutral-500">Yazıcılar yükleniyor</span>
            </>
          ) : current !== undefined ? (
            <PrinterLine printer={current} refreshing={refreshing === current.ad} />
          ) : (
            <span className="text-neutral-500">Yazıcı seçin</span>
          )}
        </span>
        <ChevronDown aria-hidden className={`size-4 shrink-0 text-neutral-500 transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      {open && (
        <ul
          role="listbox"
          aria-label="Yazıcılar"
          onKeyDown={(event) => {
            const key = list_keys[event.key];
            if (key === undefined) return;
            event.preventDefault();
            key();
          }}
          className="mono-panel absolute z-20 mt-1 max-h-[14rem] w-full overflow-y-auto p-1"
        >
          {printers.map((printer, index) => (
            <li
              key={`${index}:${printer.ad}`}
              ref={(row) => {
                rows.current[index] = row;
              }}
              role="option"
              aria-selected={printer.ad === chosen}
              {...button_behaviour(() => {
                close_to_toggle();
                void choose(printer.ad);
              })}
              tabIndex={index === active ? 0 : -1}
              onFocus={() => set_active(index)}
              className={`flex cursor-pointer items-center gap-2.5 rounded-lg px-3 py-2 text-sm hover:bg-neutral-50 ${
                printer.ad === chosen ? "bg-neutral-100 font-semibold" : ""
              }`}
            >
              <PrinterLine printer={printer} refreshing={refreshing === printer.ad} />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

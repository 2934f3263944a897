// A button that keeps the keyboard focus when it becomes unusable while it has it: busy with its own
// work, or emptied by its own action ("Temizle"). A browser drops the focus of a disabled button to
// the page's body, where no focus is seen and the next key goes nowhere. So while the focus is on
// it, such a button is only announced as disabled (aria-disabled, with the look of a disabled
// button) and ignores activation; once the focus has moved on, it is disabled outright and leaves
// the Tab order as any disabled button does.
import { useState, type ComponentProps, type FocusEvent } from "react";

export function ActionButton({ disabled = false, onClick, onFocus, onBlur, ...props }: ComponentProps<"button">) {
  const [focused, set_focused] = useState(false);
  return (
    <button
      type="button"
      {...props}
      disabled={disabled && !focused}
      aria-disabled={disabled || undefined}
      onClick={(event) => {
        if (!disabled) onClick?.(event);
      }}
      onFocus={(event) => {
        set_focused(true);
        onFocus?.(event);
      }}
      onBlur={(event: FocusEvent<HTMLButtonElement>) => {
        // The window losing the focus (a file dialog, Excel opening) leaves the button the
        // document's focused element, to which the focus comes back.
        if (document.activeElement !== event.currentTarget) set_focused(false);
        onBlur?.(event);
      }}
    />
  );
}

// For an element that acts as a button without being a <button> (a card, a list row): it takes the
// focus, a click runs the action, and Enter and Space run it as they would on a button.
import type { KeyboardEvent } from "react";

export function button_behaviour(action: () => void) {
  return {
    tabIndex: 0,
    onClick: action,
    onKeyDown: (event: KeyboardEvent) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      // The key's own action goes too: Space would scroll the page, and Enter's keypress would click
      // whatever control the action has just focused, such as the close button of the dialog it opened.
      event.preventDefault();
      action();
    },
  };
}

import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { ActionButton } from "./ActionButton";
import { keeps_focus } from "./focus_check";

// A button busy with its own work until the test lets the work end, and a neighbour to move to.
function Busy({ work }: { work: () => Promise<void> }) {
  const [busy, set_busy] = useState(false);
  const run = async () => {
    set_busy(true);
    await work();
    set_busy(false);
  };
  return (
    <>
      <ActionButton disabled={busy} onClick={() => void run()}>
        Yenile
      </ActionButton>
      <button type="button">Sonraki</button>
    </>
  );
}

function start() {
  let finish = () => {};
  const work = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
  render(<Busy work={work} />);
  const button = screen.getByRole("button", { name: "Yenile" }) as HTMLButtonElement;
  // Enter and Space on a focused button are its click.
  const press = () => act(async () => void fireEvent.click(button));
  return { work, button, press, finish: () => act(async () => finish()) };
}

afterEach(cleanup);

test("pressed from the keyboard it keeps the focus while busy, announced as disabled, ignores presses, and works again once ready", async () => {
  const { work, button, press, finish } = start();
  button.focus();
  await press();
  expect(keeps_focus(button)).toBe(true);
  expect(button.getAttribute("aria-disabled")).toBe("true");
  await press();
  expect(work).toHaveBeenCalledTimes(1);

  await finish();
  expect(keeps_focus(button)).toBe(true);
  expect(button.hasAttribute("aria-disabled")).toBe(false);
  await press();
  expect(work).toHaveBeenCalledTimes(2);
  expect(keeps_focus(button)).toBe(true);
});

test("once the focus moves on, a busy button is disabled outright; the window losing the focus does not count", async () => {
  const { button, press } = start();
  button.focus();
  await press();
  act(() => void fireEvent.blur(button)); // the window loses the focus; the button stays the focused element
  expect(keeps_focus(button)).toBe(true);
  act(() => screen.getByRole("button", { name: "Sonraki" }).focus());
  expect(button.disabled).toBe(true);
  expect(button.getAttribute("aria-disabled")).toBe("true");
});

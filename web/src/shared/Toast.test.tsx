import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { ErrorBox } from "./ErrorBox";
import { Toast, make_toast, type ToastMessage } from "./Toast";

function Host({ first }: { first: ToastMessage }) {
  const [message, set_message] = useState<ToastMessage | null>(first);
  return (
    <>
      <button type="button" onClick={() => set_message(make_toast("success", "Kargo dosyası seçildi", "b.xlsx"))}>
        yeni
      </button>
      <Toast message={message} on_close={() => set_message(null)} />
    </>
  );
}

describe("Toast", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  test.each([
    ["error", 9000],
    ["success", 4500],
    ["info", 4500],
  ] as const)("a %s notice closes by itself after %i ms", (kind, ms) => {
    render(<Host first={make_toast(kind, "Başlık")} />);
    act(() => vi.advanceTimersByTime(ms - 1));
    expect(screen.queryByText("Başlık")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("Başlık")).toBeNull();
  });

  test("a new notice replaces the shown one and gets its own full time", () => {
    render(<Host first={make_toast("error", "Hata", "ayrıntı")} />);
    act(() => vi.advanceTimersByTime(8000));
    fireEvent.click(screen.getByText("yeni"));
    expect(screen.queryByText("Hata")).toBeNull();
    expect(screen.getByText("b.xlsx")).not.toBeNull();
    act(() => vi.advanceTimersByTime(4499));
    expect(screen.queryByText("Kargo dosyası seçildi")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("Kargo dosyası seçildi")).toBeNull();
  });

  test("the notice is drawn into the body, outside the screen that shows it", () => {
    const view = render(
      <section data-screen="fis" className="tab-animate">
        <Host first={make_toast("error", "Excel dosyası açılamadı", "ayrıntı")} />
      </section>,
    );
    const notice = screen.getByRole("alert");
    expect(notice.parentElement).toBe(document.body);
    expect(view.container.contains(notice)).toBe(false);
  });

  test("the close button closes at once; notices made in the same millisecond get distinct ids", () => {
    render(<Host first={make_toast("info", "Dosya açılıyor")} />);
    fireEvent.click(screen.getByRole("button", { name: "Bildirimi kapat" }));
    expect(screen.queryByText("Dosya açılıyor")).toBeNull();
    const ids = [make_toast("info", "a"), make_toast("info", "b"), make_toast("info", "c")].map((t) => t.id);
    expect(new Set(ids).size).toBe(3);
    expect(make_toast("info", "x")).not.toHaveProperty("detail");
  });
});

test("the red error box comes into view whenever a new text appears, not while it is empty", () => {
  const scrolled = vi.spyOn(Element.prototype, "scrollIntoView");
  const view = render(<ErrorBox text="" />);
  expect(scrolled).not.toHaveBeenCalled();
  view.rerender(<ErrorBox text={"Excel dosyası açılamadı\nizin yok"} />);
  expect(scrolled).toHaveBeenCalledTimes(1);
  expect(scrolled.mock.contexts[0]).toBe(screen.getByRole("alert"));
  view.rerender(<ErrorBox text={"Dosya klasörde gösterilemedi\nizin yok"} />);
  expect(scrolled).toHaveBeenCalledTimes(2);
  view.rerender(<ErrorBox text="" />);
  expect(scrolled).toHaveBeenCalledTimes(2);
  cleanup();
});

test("the red error box shows its text with line feeds, and nothing while the text is empty", () => {
  const view = render(<ErrorBox text={"Üretim raporu okunamadı\nKlasör bulunamadi"} />);
  expect(screen.getByText("Hata oluştu")).not.toBeNull();
  expect(view.container.querySelector("pre")?.textContent).toBe("Üretim raporu okunamadı\nKlasör bulunamadi");
  view.rerender(<ErrorBox text="" />);
  expect(view.container.innerHTML).toBe("");
  cleanup();
});

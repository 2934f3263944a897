// "app-ready" tells the shell to show the window: once per page load, after one frame has been
// painted. A hidden (realized but unmapped) window gets no animation frames, so it is sent at once.
import { emit } from "../native";

let announced = false;

export function announce_app_ready(): void {
  if (announced) return;
  announced = true;
  const send = () => {
    emit("app-ready", null).catch(() => undefined);
  };
  if (document.visibilityState === "hidden") send();
  else requestAnimationFrame(() => requestAnimationFrame(send));
}

// AppRoot's side of updates: the start-up check, the bar's version and progress, and starting the
// update from the start, from the bar's button or from switching automatic updating on.
import { useCallback, useEffect, useRef, useState } from "react";
import { available_update_version, run_update } from "./update";

export interface UpdateProgressLine {
  message: string;
  percent?: number;
}

export function use_app_update(auto_update: boolean) {
  const [available_version, set_available_version] = useState<string | null>(null);
  const [progress, set_progress] = useState<UpdateProgressLine | null>(null);
  const running = useRef(false);
  const checked = useRef(false);
  const auto = useRef(auto_update);
  auto.current = auto_update;

  const start_update = useCallback(() => {
    // The bar's own flow runs once at a time.
    if (running.current) return;
    running.current = true;
    set_progress({ message: "Güncelleme başlatılıyor..." });
    void run_update((status) => {
      if (status.phase === "downloading") {
        set_progress({ message: status.message, percent: status.percent });
      } else if (status.phase === "error") {
        set_progress(null);
        set_available_version(null);
      } else {
        set_progress({ message: status.message });
      }
    }).then((end) => {
      if (end !== "installing") running.current = false;
    });
  }, []);

  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    void available_update_version().then((version) => {
      if (!version) return;
      set_available_version(version);
      if (auto.current) start_update();
    });
  }, [start_update]);

  // "Güncelle" and the automatic-update switch start the update only while a version is offered.
  const update_now = useCallback(() => {
    if (available_version) start_update();
  }, [available_version, start_update]);

  return { available_version, progress, update_now };
}

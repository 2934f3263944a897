// The update flow: asking for a newer version, and running the update with a status per step.
import { check_update, download_and_install_update, in_shell, restart_app } from "../native";
import { round_decimal } from "../shared/round_decimal";

export type UpdatePhase = "checking" | "none" | "downloading" | "installing" | "restarting" | "error";

export interface UpdateStatus {
  phase: UpdatePhase;
  message: string;
  percent?: number; // only while downloading, and only when the size is known
  detail?: string; // only in "error"
}

export type UpdateEnd = "none" | "installing" | "error";

// The offered version, or null: outside the program, when nothing newer is offered, and silently
// on any failure.
export async function available_update_version(): Promise<string | null> {
  if (!in_shell()) return null;
  try {
    const offer = await check_update();
    return offer?.version ?? null;
  } catch {
    return null;
  }
}

export function update_error_text(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string") return error;
  try {
    const text = JSON.stringify(error);
    if (typeof text === "string") return text;
  } catch {
    // falls through
  }
  return "Bilinmeyen hata";
}

export async function run_update(report: (status: UpdateStatus) => void): Promise<UpdateEnd> {
  report({ phase: "checking", message: "Güncelleme kontrol ediliyor" });
  try {
    const offer = await check_update();
    if (!offer) {
      report({ phase: "none", message: "Uygulama güncel" });
      return "none";
    }
    const { version } = offer;
    let received = 0;
    let total: number | null = null;
    report({ phase: "downloading", message: `Yeni sürüm indiriliyor: ${version}` });
    await download_and_install_update((event) => {
      if (event.event === "finish") {
        report({ phase: "installing", message: "Güncelleme kuruluyor" });
        return;
      }
      if (event.event === "start") {
        received = 0;
        total = event.contentLength ?? null;
      } else {
        received += event.chunkLength;
      }
      const status: UpdateStatus = { phase: "downloading", message: `Yeni surum indiriliyor: ${version}` };
      if (total) status.percent = Math.min(100, Number(round_decimal((received / total) * 100, 0)));
      report(status);
    });
    report({ phase: "restarting", message: "Uygulama yeniden başlatılıyor" });
    await restart_app();
    return "installing";
  } catch (error) {
    const text = update_error_text(error);
    console.error("Otomatik güncelleme kontrolü başarısız", error);
    report({ phase: "error", message: `Güncelleme kontrol edilemedi: ${text}`, detail: text });
    return "error";
  }
}

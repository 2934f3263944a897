// How a printer's reported state reads in the picker.

export interface PrinterOnlineState {
  online: boolean;
  label: "Çevrimiçi" | "Çevrimdışı";
  dot_class: string;
  text_class: string;
}

const offline_states = new Set(["Çevrimdışı", "Hata", "Yok"]);

export function printer_online_state(durum: string): PrinterOnlineState {
  return offline_states.has(durum)
    ? { online: false, label: "Çevrimdışı", dot_class: "bg-neutral-400", text_class: "text-neutral-600" }
    : { online: true, label: "Çevrimiçi", dot_class: "bg-emerald-500", text_class: "text-emerald-700 dark:text-emerald-400" };
}

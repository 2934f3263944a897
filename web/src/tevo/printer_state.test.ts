import { expect, test } from "vitest";
import { printer_online_state } from "./printer_state";

test.each([
  ["Çevrimdışı", "Çevrimdışı", "bg-neutral-400"],
  ["Hata", "Çevrimdışı", "bg-neutral-400"],
  ["Yok", "Çevrimdışı", "bg-neutral-400"],
  ["Normal", "Çevrimiçi", "bg-emerald-500"],
  ["Yazdırıyor", "Çevrimiçi", "bg-emerald-500"],
  ["", "Çevrimiçi", "bg-emerald-500"],
  ["yok", "Çevrimiçi", "bg-emerald-500"], // only the exact offline texts
])("durum %j reads %s", (durum, label, dot) => {
  const state = printer_online_state(durum);
  expect([state.label, state.dot_class]).toEqual([label, dot]);
});

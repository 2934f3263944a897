// The "TEVO Siparişleri" screen: the shipment half and the label half side by side. The busy flag,
// the one red error box and the shipment result are shared: label actions clear the result too.
import { useState } from "react";
import type { ShipmentResult } from "../native";
import { LabelPanel } from "./LabelPanel";
import { ShipmentPanel } from "./ShipmentPanel";

export interface SharedState {
  busy: boolean;
  set_busy: (busy: boolean) => void;
  error: string;
  set_error: (text: string) => void;
  result: ShipmentResult | null;
  set_result: (result: ShipmentResult | null) => void;
}

export function TevoOrdersPage() {
  const [busy, set_busy] = useState(false);
  const [error, set_error] = useState("");
  const [result, set_result] = useState<ShipmentResult | null>(null);
  const shared: SharedState = { busy, set_busy, error, set_error, result, set_result };
  return (
    <div className="mx-auto grid max-w-[80rem] items-start gap-6 lg:grid-cols-2">
      <ShipmentPanel shared={shared} />
      <LabelPanel shared={shared} />
    </div>
  );
}

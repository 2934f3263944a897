// The theme as the document root shows it (the class "dark"), followed as it changes.
import { useEffect, useState } from "react";
import type { Theme } from "./colours";

const current = (): Theme => (document.documentElement.classList.contains("dark") ? "dark" : "light");

export function use_document_theme(): Theme {
  const [theme, set_theme] = useState<Theme>(current);
  useEffect(() => {
    const observer = new MutationObserver(() => set_theme(current()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    set_theme(current());
    return () => observer.disconnect();
  }, []);
  return theme;
}

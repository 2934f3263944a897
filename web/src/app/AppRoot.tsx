// The frame every screen lives in: header, the two levels of navigation and the current screen.
import { useEffect, useState } from "react";
import { ChartColumn, FileText, Menu, Package, Settings, Sigma } from "lucide-react";
import { SettingsDialog } from "../settings/SettingsDialog";
import { UpdateBar } from "../update/UpdateBar";
import { use_app_update } from "../update/use_app_update";
import { announce_app_ready } from "./app_ready";
import { use_auto_update, use_theme } from "./app_settings";
import { TabBar, type Tab } from "./TabBar";
import { TevoLogo } from "./TevoLogo";
import { ReportPage } from "../rapor/ReportPage";
import { ProductionSlipPage } from "../uretim_fisi/ProductionSlipPage";
import { TevoOrdersPage } from "../tevo/TevoOrdersPage";

export type Section = "uretim" | "rapor";
export type OutputScreen = "fis" | "tevo";
export type ReportTab = "uretim" | "tevo" | "toplam";

const sections: readonly Tab<Section>[] = [
  { key: "uretim", text: "Çıktılar", Icon: Menu },
  { key: "rapor", text: "Raporlar", Icon: ChartColumn },
];

const output_screens: readonly Tab<OutputScreen>[] = [
  { key: "fis", text: "Üretim Çıktısı", Icon: FileText },
  { key: "tevo", text: "TEVO Siparişleri", Icon: TevoLogo },
];

const report_tabs: readonly Tab<ReportTab>[] = [
  { key: "uretim", text: "Üretim", Icon: Package },
  { key: "tevo", text: "TEVO", Icon: TevoLogo },
  { key: "toplam", text: "Toplam", Icon: Sigma },
];

// The area of a screen; each keeps its own state and is created anew when shown again.
function OutputArea({ screen }: { screen: OutputScreen }) {
  const text = output_screens.find((tab) => tab.key === screen)?.text;
  return (
    <section aria-label={text} data-screen={screen} className="tab-animate px-6">
      {screen === "fis" && <ProductionSlipPage />}
      {screen === "tevo" && <TevoOrdersPage />}
    </section>
  );
}

export function AppRoot() {
  const [section, set_section] = useState<Section>("uretim");
  const [output_screen, set_output_screen] = useState<OutputScreen>("fis");
  const [report_tab, set_report_tab] = useState<ReportTab>("uretim");
  const [settings_open, set_settings_open] = useState(false);
  const [theme, set_theme] = use_theme();
  const [auto_update, set_auto_update] = use_auto_update();
  const update = use_app_update(auto_update);

  useEffect(announce_app_ready, []);

  return (
    <div className="min-h-screen">
      <div className="sticky top-0 z-30">
        <header className="app-topbar border-b border-neutral-200">
          <div className="mx-auto flex max-w-[72rem] flex-col gap-4 px-6 pt-5 pb-3">
            <div className="flex items-start justify-between gap-4">
              <div>
                <h1 className="text-2xl font-semibold tracking-tight">Varduna Zovev</h1>
                <p className="text-sm text-neutral-600">Üretim çıktıları ve görsel hazırlık araçları.</p>
              </div>
              <button
                type="button"
                aria-label="Ayarlar"
                aria-haspopup="dialog"
                aria-expanded={settings_open}
                onClick={() => set_settings_open(true)}
                className="mono-secondary-button rounded-xl p-2.5"
              >
                <Settings aria-hidden className="size-5" />
              </button>
            </div>
            <TabBar label="Ana bölümler" variant="main" tabs={sections} active={section} on_choose={set_section} />
          </div>
        </header>
        <div className="app-subnav border-b border-neutral-200">
          <div className="mx-auto max-w-[72rem] px-6 py-2">
            {/* Keyed by section: the bar is re-created, and its pill measured, on every section change. */}
            {section === "uretim" ? (
              <TabBar key="uretim" variant="sub" tabs={output_screens} active={output_screen} on_choose={set_output_screen} />
            ) : (
              <TabBar key="rapor" variant="sub" tabs={report_tabs} active={report_tab} on_choose={set_report_tab} />
            )}
          </div>
        </div>
      </div>
      <main key={section} className="tab-animate py-6">
        {section === "uretim" ? <OutputArea key={output_screen} screen={output_screen} /> : <ReportPage tab={report_tab} />}
      </main>
      {update.available_version && (
        <UpdateBar version={update.available_version} progress={update.progress} on_update={update.update_now} />
      )}
      {settings_open && (
        <SettingsDialog
          theme={theme}
          on_theme={set_theme}
          auto_update={auto_update}
          on_auto_update={(enabled) => {
            set_auto_update(enabled);
            // Switching automatic updating on while a version is offered starts the update.
            if (enabled) update.update_now();
          }}
          on_close={() => set_settings_open(false)}
        />
      )}
    </div>
  );
}

// The four charts of a period, each in its panel, with a blurred sample when there is no data.
import type { ReactElement, ReactNode } from "react";
import {
  type PieLabelRenderProps,
  Area,
  AreaChart,
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  Pie,
  PieChart,
  ResponsiveContainer,
  Text,
  Tooltip,
  XAxis,
  YAxis,
} from "recharts";
import type { NameCount, ReportPeriod } from "../native";
import { ActionButton } from "../shared/ActionButton";
import {
  chart_palette,
  gradient_bands,
  product_type_colour,
  variant_colours,
  variant_gradient_id,
  variant_letters,
  type ChartPalette,
  type Theme,
} from "./colours";

export function ChartPanel({
  title,
  action,
  children,
}: {
  title: string;
  action?: { label: string; disabled: boolean; on_click: () => void } | undefined;
  children: ReactNode;
}) {
  return (
    <section aria-label={title} className="mono-panel flex min-w-0 flex-col gap-3 p-4">
      <div className="flex items-center justify-between gap-3">
        <h3 className="text-sm font-bold">{title}</h3>
        {action && (
          <ActionButton
            aria-label={action.label}
            title={action.label}
            disabled={action.disabled}
            onClick={action.on_click}
            className="mono-secondary-button rounded-lg px-2.5 py-1 text-xs font-medium disabled:opacity-50"
          >
            Tümünü İncele
          </ActionButton>
        )}
      </div>
      <div className="h-[18rem] min-w-0">{children}</div>
    </section>
  );
}

export function EmptyChartPlaceholder({ sample }: { sample: ReactNode }) {
  return (
    <div data-empty-chart="" className="relative h-full overflow-hidden rounded-xl border border-dashed border-neutral-300">
      <div aria-hidden className="absolute inset-0 opacity-45 blur-[4px]">
        {sample}
      </div>
      <div className="relative flex h-full flex-col items-center justify-center gap-1 px-6 text-center">
        <p className="font-semibold text-[#525252] dark:text-[#a0a2aa]">Henüz veri kaydedilmedi</p>
        <p className="text-sm text-[#a3a3a3] dark:text-[#6b6e76]">
          Bu döneme ait üretim verisi bulunmuyor. Yeni siparişler geldikçe bu alan otomatik güncellenecektir.
        </p>
      </div>
    </div>
  );
}

// The charts are pictures: the chart library's keyboard layer (a nameless Tab stop on every chart
// that walks its tooltip) is left out, and so is the donut's own Tab stop.
const no_tab_stop = { accessibilityLayer: false } as const;

// Charts measure their box; a first size keeps them drawn before the measurement arrives.
function Fill({ children }: { children: ReactElement }) {
  return (
    <ResponsiveContainer width="100%" height="100%" initialDimension={{ width: 480, height: 288 }}>
      {children}
    </ResponsiveContainer>
  );
}

const axis = (palette: ChartPalette) => ({
  axisLine: false,
  tickLine: false,
  tick: { fontSize: 11, fill: palette.text },
});

// A bar chart marks the bar under the pointer with a band in the palette's cursor colour.
function tooltip(palette: ChartPalette, bars = false) {
  return (
    <Tooltip
      cursor={bars ? { fill: palette.cursor, stroke: palette.cursor } : true}
      contentStyle={{
        borderRadius: 12,
        background: palette.tooltipBg,
        border: `1px solid ${palette.tooltipBorder}`,
        color: palette.tooltipText,
      }}
      itemStyle={{ color: palette.tooltipText }}
      labelStyle={{ color: palette.tooltipText }}
    />
  );
}

const trend_colour = "hsl(270, 55%, 48%)";

export function TrendChart({ period, theme }: { period: ReportPeriod; theme: Theme }) {
  const palette = chart_palette[theme];
  if (period.gunluk.length === 0) {
    const sample = Array.from({ length: 15 }, (_, i) => ({ i, v: 25 + 20 * Math.sin(0.6 * i) + 2 * i }));
    return (
      <EmptyChartPlaceholder
        sample={
          <Fill>
            <AreaChart {...no_tab_stop} data={sample}>
              <Area type="monotone" dataKey="v" stroke={palette.grid} fill={palette.grid} isAnimationActive={false} />
            </AreaChart>
          </Fill>
        }
      />
    );
  }
  const gradient = `adetGradient-${period.key}`;
  return (
    <Fill>
      <AreaChart {...no_tab_stop} data={period.gunluk} margin={{ left: 10, right: 20, top: 10, bottom: 0 }}>
        <defs>
          <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
            <stop offset="5%" stopColor={trend_colour} stopOpacity={0.32} />
            <stop offset="95%" stopColor={trend_colour} stopOpacity={0.03} />
          </linearGradient>
        </defs>
        <CartesianGrid strokeDasharray="3 3" stroke={palette.grid} />
        <XAxis dataKey="tarih" {...axis(palette)} />
        <YAxis {...axis(palette)} />
        {tooltip(palette)}
        <Area
          type="monotone"
          dataKey="adet"
          name="Adet"
          stroke={trend_colour}
          strokeWidth={2.5}
          fill={`url(#${gradient})`}
        />
      </AreaChart>
    </Fill>
  );
}

export function DistributionChart({ period, theme }: { period: ReportPeriod; theme: Theme }) {
  const palette = chart_palette[theme];
  if (period.urunDagilimi.length === 0) {
    const colours = [palette.grid, palette.text, palette.grid, palette.text, palette.grid];
    const sample = [30, 25, 20, 15, 10].map((v, i) => ({ v, i }));
    return (
      <EmptyChartPlaceholder
        sample={
          <Fill>
            <PieChart {...no_tab_stop}>
              <Pie rootTabIndex={-1} data={sample} dataKey="v" innerRadius={58} outerRadius={92} paddingAngle={3} isAnimationActive={false}>
                {sample.map(({ i }) => (
                  <Cell key={i} fill={colours[i]} />
                ))}
              </Pie>
            </PieChart>
          </Fill>
        }
      />
    );
  }
  return (
    <Fill>
      <PieChart {...no_tab_stop}>
        {tooltip(palette)}
        <Pie
          rootTabIndex={-1}
          data={period.urunDagilimi}
          dataKey="adet"
          nameKey="ad"
          innerRadius={58}
          outerRadius={92}
          paddingAngle={3}
          stroke={palette.tooltipBg}
          labelLine={false}
          // In the palette's strong text colour: several slice colours cannot be read as text.
          label={({ ref: _ref, ...props }: PieLabelRenderProps) => (
            <Text {...props} fill={palette.textStrong} alignmentBaseline="middle" className="recharts-pie-label-text">
              {`${String(props.name)} (${String(props.value)})`}
            </Text>
          )}
        >
          {period.urunDagilimi.map((entry) => (
            <Cell key={entry.ad} fill={product_type_colour(entry.ad)} />
          ))}
        </Pie>
      </PieChart>
    </Fill>
  );
}

// Long names are cut for the bar chart's category axis.
export function short_name(name: string): string {
  return name.length > 18 ? `${name.slice(0, 18)}...` : name;
}

function sample_bars(count: number, value: (i: number) => number, palette: ChartPalette, radius: number) {
  const data = Array.from({ length: count }, (_, i) => ({ i, v: value(i) }));
  return (
    <Fill>
      <BarChart {...no_tab_stop} data={data}>
        <Bar dataKey="v" fill={palette.grid} radius={radius} isAnimationActive={false} />
      </BarChart>
    </Fill>
  );
}

export function TopProductsChart({ period, theme }: { period: ReportPeriod; theme: Theme }) {
  const palette = chart_palette[theme];
  if (period.urunler.length === 0) {
    return <EmptyChartPlaceholder sample={sample_bars(10, (i) => 85 - 8 * i, palette, 8)} />;
  }
  const data = period.urunler.slice(0, 8).map((entry: NameCount) => ({ ad: short_name(entry.ad), adet: entry.adet }));
  return (
    <Fill>
      <BarChart {...no_tab_stop} data={data} layout="vertical" margin={{ left: 30, right: 30, top: 10, bottom: 0 }}>
        <CartesianGrid strokeDasharray="3 3" stroke={palette.grid} horizontal={false} />
        <XAxis type="number" {...axis(palette)} />
        <YAxis
          type="category"
          dataKey="ad"
          width={86}
          interval={0}
          axisLine={false}
          tickLine={false}
          tick={{ fontSize: 11, fill: palette.textStrong }}
        />
        {tooltip(palette, true)}
        <Bar dataKey="adet" name="Adet" radius={[0, 8, 8, 0]}>
          {data.map((entry, i) => (
            <Cell key={i} fill={product_type_colour(entry.ad)} />
          ))}
        </Bar>
      </BarChart>
    </Fill>
  );
}

export function VariantChart({ period, theme }: { period: ReportPeriod; theme: Theme }) {
  const palette = chart_palette[theme];
  if (period.varyantlar.length === 0) {
    return <EmptyChartPlaceholder sample={sample_bars(10, (i) => 80 - 7 * i, palette, 4)} />;
  }
  const fills = period.varyantlar.map(({ ad }) => ({ ad, colours: variant_colours(ad) }));
  return (
    <Fill>
      <BarChart {...no_tab_stop} data={period.varyantlar} margin={{ left: 10, right: 20, top: 10, bottom: 0 }}>
        <defs>
          {fills
            .filter(({ colours }) => colours.length > 1)
            .map(({ ad, colours }) => (
              <linearGradient key={ad} id={variant_gradient_id(ad)} x1="0" y1="0" x2="1" y2="0">
                {gradient_bands(colours).map(({ offset, colour }, i) => (
                  <stop key={i} offset={offset} stopColor={colour} />
                ))}
              </linearGradient>
            ))}
        </defs>
        <CartesianGrid strokeDasharray="3 3" stroke={palette.grid} vertical={false} />
        <XAxis dataKey="ad" interval={0} tickFormatter={(name: string) => variant_letters(name)} {...axis(palette)} />
        <YAxis {...axis(palette)} />
        {tooltip(palette, true)}
        <Bar dataKey="adet" name="Adet" radius={[8, 8, 0, 0]}>
          {fills.map(({ ad, colours }) => (
            <Cell key={ad} fill={colours.length > 1 ? `url(#${variant_gradient_id(ad)})` : colours[0]} />
          ))}
        </Bar>
      </BarChart>
    </Fill>
  );
}

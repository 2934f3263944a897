#!/usr/bin/env bash
# Runs each crafted label case of bench_label_crafted in a process of its own, so that the peak
# resident memory (from /usr/bin/time, the process's VmHWM) is that case's alone, each bounded in
# time. run_ms is the label command's own time; wall_s and peak_MB take in making the workbook;
# written_MB is what the run left in its output folder.
# Usage: bench/crafted_labels.sh [bench binary] [seconds per case] [address-space cap in KiB for the
# cases that multiply a value, so that a build that makes the whole document fails fast]
set -uo pipefail
bench=${1:-build/bench_label_crafted}
limit=${2:-600}
memory_cap=${3:-}
cases=(AmpersandName/256/ AmpersandName/1024/ AmpersandName/4096/ PlaceholdersInEan ChainedPlaceholders/24/
       ChainedPlaceholders/40/ SkippedSheets/10000/ SkippedSheets/60000/ LongNameTimesQuantity
       LargeDocumentsTimesPackages FillLabelDocument/256/ FillLabelDocument/1024/)
printf '%-30s %10s %10s %10s %12s %11s %s\n' case run_ms wall_s peak_MB reply_KB written_MB outcome
for case in "${cases[@]}"; do
  report=$(mktemp)
  line=$( (if [[ -n $memory_cap && $case == Placeholders* ]]; then ulimit -v "$memory_cap"; fi
           /usr/bin/time -v -o "$report" timeout "$limit" "$bench" --benchmark_filter="BM_$case" 2>/dev/null) |
          grep -E '^BM_' | head -1)
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report" |
         awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  peak=$(awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$report")
  run=$(awk '{ print $2 }' <<<"$line")
  reply=$(grep -o 'reply_KB=[0-9.k]*' <<<"$line" | cut -d= -f2)
  written=$(grep -o 'written_MB=[0-9.k]*' <<<"$line" | cut -d= -f2)
  if [[ -z $line ]]; then
    outcome="no result: $(grep -E 'Command terminated|Exit status' "$report" | head -1 | sed 's/^\s*//')"
  else
    outcome=$(sed -E 's/.*(reply_KB|document_MB)=[0-9.k]+ ?(workbook_KB=[0-9.]+ )?(written_MB=[0-9.k]+ )?//' <<<"$line" |
              cut -c1-60)
  fi
  printf '%-30s %10s %10s %10s %12s %11s %s\n' "$case" "${run:--}" "$wall" "$peak" "${reply:--}" "${written:--}" \
    "$outcome"
  rm -f "$report"
done

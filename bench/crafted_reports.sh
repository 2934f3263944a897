#!/usr/bin/env bash
# Runs each case of bench_report_crafted (a folder report over a folder of crafted slips) in a
# process of its own, so that the peak resident memory (from /usr/bin/time, the process's VmHWM) is
# that case's alone, each bounded in time. run_ms is the report's own time; wall_s and peak_MB take
# in making the folder once. The reply is "toplamDosya=N" or the refusal's text.
# Usage: bench/crafted_reports.sh [bench binary] [seconds per case] [address-space cap in KiB, so
# that a build whose report grows past it shows how it fails]
set -uo pipefail
bench=${1:-build/bench_report_crafted}
limit=${2:-600}
memory_cap=${3:-}
cases=(shared_string_copies/1 shared_string_copies/12 long_shared_string/1 long_shared_string/4 dense_cells/1
       dense_cells/3)
printf '%-26s %10s %9s %8s %10s %s\n' case run_ms folder_KB wall_s peak_MB reply
for case in "${cases[@]}"; do
  report=$(mktemp)
  output=$( (if [[ -n $memory_cap ]]; then ulimit -v "$memory_cap"; fi
             /usr/bin/time -v -o "$report" timeout "$limit" "$bench" --benchmark_filter="^BM_CraftedSlipFolder/$case/" 2>&1) )
  line=$(grep -E '^BM_' <<<"$output" | head -1)
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report" |
         awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  peak=$(awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$report")
  run=$(awk '{ print $2 }' <<<"$line")
  folder=$(grep -o 'folder_KB=[0-9.k]*' <<<"$line" | cut -d= -f2)
  if [[ -z $line || $line == *ERROR* ]]; then
    reply="no result: $( (grep -E 'what\(\)|ERROR|Command terminated' <<<"$output"; grep -E 'Command terminated|Exit status' "$report") |
                         head -1 | sed 's/^\s*//' | cut -c1-80)"
  else
    reply=$(sed -E 's/.*peak_rss_MB=[0-9.k]+ ?//' <<<"$line" | cut -c1-100)
  fi
  printf '%-26s %10s %9s %8s %10s %s\n' "$case" "${run:--}" "${folder:--}" "$wall" "$peak" "$reply"
  rm -f "$report"
done

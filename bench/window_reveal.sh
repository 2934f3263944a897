#!/usr/bin/env bash
# How long the real window shows nothing but its flat background: starts the program N times under
# Xvfb and reads every frame of the window from the moment it comes on screen until the page is drawn
# (tests/shell/grab_frames.py), then reports the times from the window showing to the page drawn:
# every start, then min / median / max; and the program's own peak memory (VmHWM, the web
# processes apart) a second after the page was drawn. The program's environment passes through, so the renderer
# can be chosen by hand, e.g. WEBKIT_DISABLE_DMABUF_RENDERER=0 for WebKit's own choice.
# Usage: bench/window_reveal.sh PATH/TO/varduna [STARTS (10)] [WINDOW-MANAGER: none (default) | openbox]
set -uo pipefail
program=$(realpath "$1")
starts=${2:-10}
manager=${3:-none}
here=$(cd "$(dirname "$0")" && pwd)
grab_frames="$here/../tests/shell/grab_frames.py"
scratch=$(mktemp -d)
source "$here/../tests/shell/headless_display.sh"
start_headless_display || exit 1
if [ "$manager" = openbox ]; then
  openbox >"$scratch/openbox.log" 2>&1 &
  manager_pid=$!
  for _ in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
fi

# The program's window, as the display knows it: of the named windows that carry the program's
# process id (_NET_WM_PID), the one that is mapped (GDK's client leader carries the id too, but is
# never mapped; the window is, off the screen, long before it is shown).
window_id() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '$1 ~ /^0x/ && $2 != "(has" {print $1}'); do
    xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $app_pid" &&
      xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && { echo "$id"; return; }
  done
}

times=()
peaks=()
for start in $(seq "$starts"); do
  export HOME="$scratch/home-$start" XDG_DATA_HOME="$scratch/data-$start" XDG_CONFIG_HOME="$scratch/config-$start" \
    XDG_CACHE_HOME="$scratch/cache-$start"
  mkdir -p "$HOME"
  "$program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
  app_pid=$!
  id=
  for _ in $(seq 600); do id=$(window_id); [ -n "$id" ] && break; sleep 0.1; done
  if [ -z "$id" ]; then echo "start $start: no window within 60 s" >&2; exit 1; fi
  if ! /usr/bin/python3 "$grab_frames" "$id" 60 "$scratch/frames-$start" >"$scratch/frames.txt"; then
    echo "start $start: the page was not drawn within 60 s of the window showing" >&2; exit 1
  fi
  ms=$(awk '$5 > 10 {print $2; exit}' "$scratch/frames.txt")
  frames=$(awk '$5 > 10 {exit} {n++} END {print n + 0}' "$scratch/frames.txt")
  peak=$(awk '/^VmHWM/ {print $2}' "/proc/$app_pid/status")
  echo "start $start: page drawn $ms ms after the window showed ($frames flat frames before it); peak memory $peak kB"
  times+=("$ms")
  peaks+=("$peak")
  kill "$app_pid"; wait "$app_pid" 2>/dev/null
  app_pid=
done
printf '%s\n' "${times[@]}" | sort -n | awk -v n="$starts" -v m="$manager" '
  {t[NR] = $1}
  END {
    median = n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
    printf "window shown -> page drawn, %d starts, window manager %s: min %d ms, median %d ms, max %d ms\n", n, m, t[1], median, t[n]
  }'
printf '%s\n' "${peaks[@]}" | sort -n | awk '{p[NR] = $1} END {printf "peak memory of the program: min %d kB, max %d kB\n", p[1], p[NR]}'

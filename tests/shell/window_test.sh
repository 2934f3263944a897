#!/usr/bin/env bash
# The real program under Xvfb: the window exists but stays unmapped until the page has sent
# "app-ready", then shows at 1100 x 720, centred, no smaller than 900 x 600, with its title; the
# page's storage goes to the data folder of the application identifier; closing the window ends
# the process; each start-up failure ends it with status 101 and one line on the error output.
# Usage: window_test.sh PATH/TO/varduna WORK-FOLDER  (the screenshot is left in WORK-FOLDER)
set -uo pipefail
program=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
scratch=$(mktemp -d "$work/run.XXXXXX")
failures=0
xvfb_pid=
app_pid=

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

check() {  # check DESCRIPTION CONDITION...
  local description=$1; shift
  if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}

# A display of our own: Xvfb picks a free number and writes it to fd 3.
exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
title="Varduna Zovev 0.3.2"

window_id() { xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n1; }
map_state() { xwininfo -id "$1" 2>/dev/null | awk -F': ' '/Map State/ {print $2}'; }
wait_for() {  # wait_for SECONDS COMMAND...: true once the command succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do ((SECONDS < deadline)) || return 1; sleep 0.2; done
}
has_window() { [ -n "$(window_id)" ]; }
is_viewable() { [ "$(map_state "$1")" = "IsViewable" ]; }
running() { kill -0 "$app_pid" 2>/dev/null; }

# 1. Hidden until "app-ready", then shown. The show request is held back 4 s so the hidden window
#    can be seen.
VARDUNA_TEST_SHOW_DELAY_MS=4000 "$program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
app_pid=$!
check "the window is created" wait_for 30 has_window
id=$(window_id)
check "the window is unmapped before the page's app-ready is handled" test "$(map_state "$id")" = "IsUnMapped"
check "the page's app-ready shows the window" wait_for 30 is_viewable "$id"
geometry=$(xwininfo -id "$id")
check "the window is 1100 x 720" grep -q "Width: 1100" <<<"$geometry"
check "the window is 1100 x 720 (height)" grep -q "Height: 720" <<<"$geometry"
check "the window is centred on the 1920 x 1080 screen" grep -q "Absolute upper-left X:  410" <<<"$geometry"
hints=$(xprop -id "$id" WM_NORMAL_HINTS WM_NAME _NET_WM_ICON)
check "the window cannot be made smaller than 900 x 600" grep -q "minimum size: 900 by 600" <<<"$hints"
check "the window has its title" grep -qF "WM_NAME(STRING) = \"$title\"" <<<"$hints"
check "the window has its 32 x 32 icon" grep -q "Icon (32 x 32)" <<<"$hints"
# The page paints once shown: the window's area soon holds more than a flat background.
painted() {
  import -window root "$work/window.png" 2>/dev/null &&
    (( $(convert "$work/window.png" -crop 1100x720+410+180 +repage -format %k info:) > 10 ))
}
check "the shown window shows the painted page (screenshot: $work/window.png)" wait_for 20 painted
check "the page's storage lives under the identifier's data folder" test -d "$XDG_DATA_HOME/com.varduna.uretim"
/usr/bin/python3 "$here/close_window.py" "$id"
check "closing the main window ends the process" wait_for 15 bash -c "! kill -0 $app_pid 2>/dev/null"
wait "$app_pid"; status=$?
check "the process ends with status 0 after the window is closed (got $status)" test "$status" -eq 0
app_pid=

# 2. A page whose "app-ready" is never handled: the window stays hidden, the process keeps running.
VARDUNA_TEST_SHOW_DELAY_MS=600000 "$program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
app_pid=$!
check "the window is created (never shown)" wait_for 30 has_window
sleep 5
check "without app-ready the window stays hidden" test "$(map_state "$(window_id)")" = "IsUnMapped"
check "without app-ready the process keeps running" running
kill "$app_pid"; wait "$app_pid" 2>/dev/null
app_pid=

# 3. Start-up failures: status 101, one line on the error output, no window shown.
expect_failure() {  # expect_failure DESCRIPTION EXPECTED-LINE-START [env assignments...]
  local description=$1 expected=$2; shift 2
  env "$@" timeout 60 "$program" >"$scratch/out.txt" 2>"$scratch/err.txt"
  local status=$?
  check "$description ends with status 101 (got $status)" test "$status" -eq 101
  check "$description writes one line" test "$(wc -l <"$scratch/err.txt")" -eq 1
  check "$description says why ($(head -c 200 "$scratch/err.txt"))" grep -q "^$expected" "$scratch/err.txt"
}
expect_failure "rejected updater settings" "error while running the application: set-up failed: updater: invalid pubkey" \
  VARDUNA_TEST_FAULT=updater-key
check "rejected updater settings show no window" test -z "$(window_id)"
expect_failure "a configuration thread that cannot be created" "unable to create thread with 8MiB stack: " \
  VARDUNA_TEST_FAULT=config-thread
expect_failure "a configuration that cannot be built" "the generated application context failed during its creation" \
  VARDUNA_TEST_FAULT=config-build
expect_failure "a shell that cannot run (no display)" "error while running the application: cannot open the display" \
  -u DISPLAY -u WAYLAND_DISPLAY

if ((failures)); then
  echo "window test: $failures check(s) failed"
  exit 1
fi
echo "window test: all checks passed"

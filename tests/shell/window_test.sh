#!/usr/bin/env bash
# The real program under Xvfb: the window exists but stays off the screen until the page has sent
# "app-ready", then shows at 1100 x 720, centred, no smaller than 900 x 600, with its title; a
# further "app-ready" leaves a window that its user has minimised minimised; on a smaller screen
# the window is whole on it, or at its upper-left corner when it cannot be made small enough; with
# no window manager and under openbox alike, nothing is seen before the page but a flat frame of
# the page's colour in the window's final place, then the page in its own theme, light or dark; the
# page has drawn itself before the window shows; the page's storage goes to the data folder of the
# application identifier; closing the window ends the
# process; each start-up failure ends it with status 101 and one line on the error output; a
# rejection text with a NUL reaches the page whole. The switches that provoke failures, hold back
# the reveal or run a script in the page are in the window test build alone, not in the shipped
# program.
# Usage: window_test.sh PATH/TO/varduna PATH/TO/varduna-window-test WORK-FOLDER
#        (the screenshots are left in WORK-FOLDER)
set -uo pipefail
program=$1
test_program=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
scratch=$(mktemp -d "$work/run.XXXXXX")
failures=0
source "$here/headless_display.sh"

check() {  # check DESCRIPTION CONDITION...
  local description=$1; shift
  if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}

start_headless_display || exit 1
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$HOME"
title="Varduna Zovev 0.3.2"

# A fresh data folder NAME whose page storage (WebKit's local storage of app://localhost, texts in
# UTF-16LE) holds the keys of the JSON object ITEMS.
profile() {  # profile NAME ITEMS
  export XDG_DATA_HOME="$scratch/data-$1" XDG_CACHE_HOME="$scratch/cache-$1"
  /usr/bin/python3 - "$XDG_DATA_HOME/com.varduna.uretim/localstorage" "$2" <<'PY'
import json, os, sqlite3, sys
folder, items = sys.argv[1], json.loads(sys.argv[2])
os.makedirs(folder)
db = sqlite3.connect(os.path.join(folder, "app_localhost_0.localstorage"))
db.execute("CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)")
db.executemany("INSERT INTO ItemTable VALUES (?, ?)", [(k, v.encode("utf-16-le")) for k, v in items.items()])
db.commit()
db.close()
PY
}

# 0. The shipped program holds none of the test build's switches; the test build does.
check "the shipped program reads no VARDUNA_TEST_ variable" \
  test "$(strings "$program" | grep -c VARDUNA_TEST_)" -eq 0
check "the window test build has the switches that the shipped program lacks" \
  test "$(strings "$test_program" | grep -c VARDUNA_TEST_)" -gt 0

window_id() { xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n1; }
# xwininfo with no window asks for a click on one: a window that was not found must not hang the test.
window_info() { [ -n "$1" ] && xwininfo "${@:2}" -id "$1" 2>/dev/null; }  # window_info ID [OPTIONS...]
map_state() { window_info "$1" | awk -F': ' '/Map State/ {print $2}'; }
wait_for() {  # wait_for SECONDS COMMAND...: true once the command succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do ((SECONDS < deadline)) || return 1; sleep 0.2; done
}
has_window() { [ -n "$(window_id)" ]; }
is_viewable() { [ "$(map_state "$1")" = "IsViewable" ]; }
# Unmapped, or mapped with no part of it on the screen.
is_off_screen() {
  local info; info=$(window_info "$1") || return 1
  grep -q "Map State: IsUnMapped" <<<"$info" && return 0
  awk -F': *' '/Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2} /^ *Width/ {w = $2}
    /^ *Height/ {h = $2} END {exit !(x + w <= 0 || y + h <= 0 || x >= 1920 || y >= 1080)}' <<<"$info"
}
# Viewable at the centre of the 1920 x 1080 screen (on its way there it is mapped off the screen).
is_in_place() {
  local info; info=$(window_info "$1")
  grep -q "Map State: IsViewable" <<<"$info" && grep -q "Absolute upper-left X:  410" <<<"$info" &&
    grep -q "Absolute upper-left Y:  180" <<<"$info"
}
running() { kill -0 "$app_pid" 2>/dev/null; }

# 1. Off the screen until "app-ready", then shown. The show request is held back 4 s so the window
#    can be seen off the screen. The page script, run as the window comes on screen, lists what the page has painted.
VARDUNA_TEST_SHOW_DELAY_MS=4000 \
  VARDUNA_TEST_PAGE_SCRIPT='return performance.getEntriesByType("paint").map((entry) => entry.name);' \
  "$test_program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
app_pid=$!
check "the window is created" wait_for 60 has_window
id=$(window_id)
check "the window is off the screen before the page's app-ready is handled" is_off_screen "$id"
check "the page's app-ready shows the window, centred on the 1920 x 1080 screen" wait_for 60 is_in_place "$id"
geometry=$(window_info "$id")
check "the window is 1100 x 720" grep -q "Width: 1100" <<<"$geometry"
check "the window is 1100 x 720 (height)" grep -q "Height: 720" <<<"$geometry"
hints=$(xprop -id "$id" WM_NORMAL_HINTS WM_NAME _NET_WM_ICON)
check "the window cannot be made smaller than 900 x 600" grep -q "minimum size: 900 by 600" <<<"$hints"
check "the window has its title" grep -qF "WM_NAME(STRING) = \"$title\"" <<<"$hints"
check "the window has its 32 x 32 icon" grep -q "Icon (32 x 32)" <<<"$hints"
# The page paints once shown: the window's area soon holds more than a flat background.
painted() {
  import -window root "$work/window.png" 2>/dev/null &&
    (( $(convert "$work/window.png" -crop 1100x720+410+180 +repage -format %k info:) > 10 ))
}
check "the shown window shows the painted page (screenshot: $work/window.png)" wait_for 60 painted
# Drawn off the screen first: a window mapped before WebKit's renderer has started shows a blank
# frame for seconds (with no GPU) before the page.
wait_for 60 grep -q "^page-script" "$scratch/out.txt"
check "the page has painted its content before the window shows ($(grep "^page-script" "$scratch/out.txt"))" \
  grep -qF '"first-contentful-paint"' "$scratch/out.txt"
check "the page's storage lives under the identifier's data folder" test -d "$XDG_DATA_HOME/com.varduna.uretim"
/usr/bin/python3 "$here/ask_window.py" close "$id"
check "closing the main window ends the process" wait_for 60 bash -c "! kill -0 $app_pid 2>/dev/null"
wait "$app_pid"; status=$?
check "the process ends with status 0 after the window is closed (got $status)" test "$status" -eq 0
app_pid=

# 2. A page whose "app-ready" is never handled: the window stays off the screen, the process keeps
#    running.
VARDUNA_TEST_SHOW_DELAY_MS=600000 "$test_program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
app_pid=$!
check "the window is created (never shown)" wait_for 60 has_window
sleep 5
check "without app-ready the window stays off the screen" is_off_screen "$(window_id)"
check "without app-ready the process keeps running" running
kill "$app_pid"; wait "$app_pid" 2>/dev/null
app_pid=

# 3. Start-up failures: status 101, one line on the error output, no window shown.
expect_failure() {  # expect_failure DESCRIPTION EXPECTED-LINE-START [--shipped] [env assignments...]
  local description=$1 expected=$2; shift 2
  local run=$test_program
  [ "$1" = "--shipped" ] && { run=$program; shift; }
  env "$@" timeout 60 "$run" >"$scratch/out.txt" 2>"$scratch/err.txt"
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
  --shipped -u DISPLAY -u WAYLAND_DISPLAY

# 4. The first frames on the screen: nothing but one flat frame of the page's own colour in the
#    window's final place until the page is drawn, then the page in its own theme; never the other
#    theme's colour (a stored dark theme once gave a flat light window for a second), never what lay
#    beneath, never a frame in another place (a window manager keeps no window off the screen: one
#    mapped there once showed blank at the top left before it jumped to the centre). Every frame on
#    the screen is read, from the window's showing until the page is drawn (however long that takes,
#    up to 60 s) and for a second more, with no window manager and under openbox.
root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
outer_window() {  # outer_window ID: the window's topmost ancestor below the root (a manager's frame)
  local id=$1 parent
  while parent=$(window_info "$id" -children | awk '/Parent window id:/ {print $4}') &&
    [ -n "$parent" ] && [ "$((parent))" -ne "$((root_id))" ]; do
    id=$parent
  done
  echo "$id"
}
first_frames() {  # first_frames MANAGER THEME PAGE-COLOUR WRONG-SHARE-COLUMN (3: light, 4: dark) RIGHT-SHARE-COLUMN
  local manager=$1 theme=$2 colour=$3 wrong=$4 right=$5 frames="$scratch/frames-$1-$2"
  local mode="$theme theme, window manager: $manager"
  profile "$manager-$theme" "{\"theme\": \"$theme\"}"
  "$program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
  app_pid=$!
  check "the window is created ($mode)" wait_for 60 has_window
  local id; id=$(window_id)
  /usr/bin/python3 "$here/grab_frames.py" "$id" 60 "$frames" >"$scratch/frames.txt" 2>"$scratch/grab.txt"
  check "the frames of the shown window were read until the page was drawn ($mode: $(wc -l <"$scratch/frames.txt") frames;\
 $(cat "$scratch/grab.txt"))" test ! -s "$scratch/grab.txt"
  local bad; bad=$(awk -v c="$wrong" '$c > 0.5' "$scratch/frames.txt" | head -n 3 | tr '\n' ';')
  check "no frame shows the other theme's colour ($mode; frame ms light dark colours x y commonest: $bad)" test -z "$bad"
  local last; last=$(tail -n 1 "$scratch/frames.txt")
  check "the page is drawn in its $theme theme ($mode: $last)" \
    awk -v c="$right" '$c > 0.5 && $5 > 10 {ok = 1} END {exit !ok}' <<<"$last"
  local final_x final_y
  read -r _ _ _ _ _ final_x final_y _ <<<"$last"
  local elsewhere; elsewhere=$(awk -v x="$final_x" -v y="$final_y" '$6 != x || $7 != y' "$scratch/frames.txt" |
    head -n 3 | tr '\n' ';')
  check "every frame shows the window where it stays, at $final_x,$final_y ($mode: $elsewhere)" test -z "$elsewhere"
  local not_flat; not_flat=$(awk -v colour="$colour" '$5 > 10 {exit} $5 != 1 || $8 != colour' "$scratch/frames.txt" |
    head -n 3 | tr '\n' ';')
  check "before the page, every frame is one flat frame of $colour ($mode: $(awk '$5 > 10 {exit} {n++} END {print n + 0}' \
    "$scratch/frames.txt") frames before the page; others: $not_flat)" test -z "$not_flat"
  # Where it stays is the centre: the window, or the frame that the manager puts around it, has its
  # upper-left corner where an undecorated 1100 x 720 window is centred on the 1920 x 1080 screen.
  local outer; outer=$(window_info "$(outer_window "$id")")
  check "the window stays centred ($mode)" \
    bash -c 'grep -q "Absolute upper-left X:  410" <<<"$1" && grep -q "Absolute upper-left Y:  180" <<<"$1"' _ "$outer"
  convert "$frames/frame-000.ppm" "$frames/frame-001.ppm" "$frames/frame-002.ppm" \
    "$frames/frame-$(printf %03d $(($(wc -l <"$scratch/frames.txt") - 1))).ppm" +append \
    "$work/first-frames-$manager-$theme.png"
  kill "$app_pid"; wait "$app_pid" 2>/dev/null
  app_pid=
}
first_frames none light "#f2f0e9" 4 3
first_frames none dark "#121214" 3 4
has_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
manager_runs() {  # true once openbox has taken the screen; otherwise says what became of it
  wait_for 60 has_manager && return 0
  if kill -0 "$manager_pid" 2>/dev/null; then echo "openbox runs, but has not taken the screen within 60 s" >&2
  else echo "openbox has ended" >&2; fi
  cat "$scratch/openbox.log" >&2
  return 1
}
openbox >"$scratch/openbox.log" 2>&1 &
manager_pid=$!
check "openbox runs" manager_runs
first_frames openbox light "#f2f0e9" 4 3
first_frames openbox dark "#121214" 3 4
kill "$manager_pid"; wait "$manager_pid" 2>/dev/null
manager_pid=

# 5. A rejection text reaches the page whole, a NUL in it too: the stored report folder holds one,
#    the report screen asks for it, and its red box shows the command's rejection unchanged.
profile nul '{"varduna.rapor.gecmisKlasor": "/yok/a\u0000b"}'
VARDUNA_TEST_PAGE_SCRIPT='
  [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Raporlar").click();
  for (let i = 0; i < 400; i++) {
    const box = document.querySelector("[role=alert] pre");
    if (box) return box.textContent;
    await new Promise((later) => setTimeout(later, 50));
  }
  return "no error box";' "$test_program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
app_pid=$!
wait_for 60 grep -q "^page-script" "$scratch/out.txt"
shown_text=$(grep "^page-script" "$scratch/out.txt")
check "the report screen shows the rejection whole, NUL and the text after it ($shown_text)" \
  /usr/bin/python3 -c 'import json, sys; sys.exit(json.loads(sys.argv[1].partition(": ")[2]) !=
    "Üretim raporu okunamadı\nGeçmiş üretim klasörü bulunamadı.\nBeklenen konum: /yok/a\x00b")' "$shown_text"
kill "$app_pid"; wait "$app_pid" 2>/dev/null
app_pid=

# 6. A further "app-ready" changes nothing: a window that its user has minimised under openbox stays
#    minimised when the page announces itself again, through the same message handler as the page's
#    own announcement. The page script waits for the page to be hidden by the minimising, announces,
#    then waits up to 10 s for the page to be shown again, and gives the page's visibility before
#    and after.
openbox >"$scratch/openbox.log" 2>&1 &
manager_pid=$!
check "openbox runs (a second app-ready)" manager_runs
VARDUNA_TEST_PAGE_SCRIPT='
  const later = (ms) => new Promise((done) => setTimeout(done, ms));
  for (let i = 0; i < 1200 && document.visibilityState !== "hidden"; i++) await later(50);
  const before = document.visibilityState;
  await window.webkit.messageHandlers.ipc.postMessage({cmd: "plugin:event|emit", args: {event: "app-ready", payload: null}});
  await new Promise((done) => { document.addEventListener("visibilitychange", done, {once: true}); setTimeout(done, 10000); });
  return [before, document.visibilityState];' "$test_program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
app_pid=$!
check "the window is created (a second app-ready)" wait_for 60 has_window
id=$(window_id)
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $3}'; }
is_managed() { [ "$(wm_state "$1")" = Normal ] && is_viewable "$1"; }
check "the window is shown under openbox (a second app-ready)" wait_for 60 is_managed "$id"
/usr/bin/python3 "$here/ask_window.py" iconify "$id"
wait_for 90 grep -q "^page-script" "$scratch/out.txt"
answer=$(grep "^page-script" "$scratch/out.txt")
check "the minimised page is hidden, and stays hidden after a second app-ready (before, after: $answer)" \
  test "$answer" = 'page-script: ["hidden","hidden"]'
check "after a second app-ready the window is still minimised (window state: $(wm_state "$id"))" \
  test "$(wm_state "$id")" = Iconic
kill "$app_pid"; wait "$app_pid" 2>/dev/null
app_pid=
kill "$manager_pid"; wait "$manager_pid" 2>/dev/null
manager_pid=

# 7. Smaller screens, each a display of its own, with no window manager (the window's place is the
#    program's own) and under openbox (which places the window itself): the window is no larger than
#    the screen, down to its least size of 900 x 600, centred where it fits, and has its upper-left
#    corner on the screen where it does not fit. A screenshot of each is left in WORK-FOLDER.
#    SCREEN, then the window's place with no window manager: X Y WIDTH HEIGHT
placements=(
  "1920x1080 410 180 1100 720"
  "1024x768 0 24 1024 720"
  "1024x600 0 0 1024 600"
  "800x600 0 0 900 600"
)
geometry_of() {  # geometry_of ID: "X Y WIDTH HEIGHT", the window's place on the screen
  window_info "$1" | awk -F': *' '/Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x, y, w, h}'
}
placement() {  # placement SCREEN MANAGER EXPECTED-PLACE-WITH-NO-MANAGER
  local screen=$1 manager=$2 expected=$3 mode="$1 screen, window manager: $2"
  stop_headless_display
  start_headless_display "$screen" || { check "a display of $screen starts" false; return; }
  root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
  if [ "$manager" = openbox ]; then
    openbox >"$scratch/openbox.log" 2>&1 &
    manager_pid=$!
    check "openbox runs ($mode)" manager_runs
  fi
  profile "place-$screen-$manager" '{}'
  "$program" >"$scratch/out.txt" 2>"$scratch/err.txt" &
  app_pid=$!
  check "the window is created ($mode)" wait_for 60 has_window
  local id; id=$(window_id)
  /usr/bin/python3 "$here/grab_frames.py" "$id" 60 "$scratch/frames-placement" >/dev/null 2>"$scratch/grab.txt"
  check "the window comes on the screen with the page drawn in it ($mode: $(cat "$scratch/grab.txt"))" \
    test ! -s "$scratch/grab.txt"
  import -window root "$work/placement-$screen-$manager.png"
  local window outer
  window=$(geometry_of "$id")
  outer=$(geometry_of "$(outer_window "$id")")
  if [ "$manager" = none ]; then
    check "the window is at $expected ($mode: $window)" test "$window" = "$expected"
  fi
  # Along each side of the screen: the window, with a manager's frame, starts on the screen and ends
  # on it, unless the window is at its least size and starts at the screen's edge.
  check "the window is whole on the screen, or at its upper-left corner at its least size ($mode:\
 window $window, with its frame $outer)" \
    awk -v screen="${screen/x/ }" -v window="$window" -v outer="$outer" 'BEGIN {
      split(screen, s, " "); split(window, w, " "); split(outer, o, " "); least[1] = 900; least[2] = 600
      for (i = 1; i <= 2; i++)
        if (o[i] < 0 || (o[i] + o[i + 2] > s[i] && !(o[i] == 0 && w[i + 2] == least[i]))) exit 1
    }'
}
for case in "${placements[@]}"; do
  read -r screen place <<<"$case"
  placement "$screen" none "$place"
  placement "$screen" openbox "$place"
done
stop_headless_display

if ((failures)); then
  echo "window test: $failures check(s) failed"
  exit 1
fi
echo "window test: all checks passed"

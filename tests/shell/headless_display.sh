# Sourced by the scripts that start the real window: a display of their own and its clean-up.
# The caller sets `scratch` (a folder of its own) first; `app_pid` and `manager_pid`, when set, are
# ended with the display.
xvfb_pid=
app_pid=
manager_pid=

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$manager_pid" ] && kill "$manager_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# start_headless_display [SIZE]: a screen of SIZE (WIDTHxHEIGHT, 1920x1080 unless given). Xvfb
# picks a free display number and writes it to fd 3; a headless session's environment goes with it
# (no session bus, no accessibility bus, settings in memory).
start_headless_display() {
  local size=${1:-1920x1080}
  exec 3> "$scratch/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  local deadline=$((SECONDS + 60))
  until [ -s "$scratch/display" ]; do
    ((SECONDS < deadline)) || { echo "Xvfb gave no display within 60 s" >&2; return 1; }
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$scratch/display")"
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
  export XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# Ends the program, the window manager and the display, so that another display can be started.
stop_headless_display() {
  local pid
  for pid in "$app_pid" "$manager_pid" "$xvfb_pid"; do
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null; fi
  done
  app_pid= manager_pid= xvfb_pid=
}

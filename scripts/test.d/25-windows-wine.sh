#!/usr/bin/env bash
# The Windows layer's tests, cross-built with mingw-w64 (tests/windows) and run under Wine in a
# private prefix that is removed afterwards. The PowerShell stand-in goes where Windows keeps
# powershell.exe, and a network share \\varduna-server\etiketler is mapped into the prefix. The
# tests run twice: in Wine's default locale and in the office's Turkish one (OEM code page 857, ANSI
# 1254), from a private tr_TR.UTF-8 locale. Each run is judged by GoogleTest's XML report (the exit
# status says nothing of the tests a crash left unrun), by the exit status and by Wine's word of an
# unhandled exception (a crash after the report was written may still end with status 0). Setting up
# the prefix, listing the tests and running them each have a time limit.
set -euo pipefail
cd "$(dirname "$0")/../.."

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver localedef python3; do
  command -v "$tool" >/dev/null ||
    { echo "windows-wine: $tool missing (packages g++-mingw-w64-x86-64, wine, wine64, locales, python3: scripts/install-deps)"; exit 1; }
done

# Quiet unless something fails; the build folder is reused, so a second run only relinks what changed.
quietly() {
  local output
  output=$("$@" 2>&1) || { echo "$output"; return 1; }
}
build=build-windows
quietly cmake -S tests/windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/tests/windows/mingw-w64.cmake"
quietly cmake --build "$build" -j"$(nproc)"
quietly python3 tests/windows/judge_gtest_report_test.py

# Seconds each Wine program may take: generous for a busy machine (a whole test run takes 10-60 s).
time_limit=300
bounded() { timeout -k 10 "$time_limit" "$@"; }

work=$(mktemp -d)
prefix=$work/prefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Stops every program of the prefix and waits for the server to end before the prefix goes.
stop_wine() {
  wineserver -k 2>/dev/null || true
  bounded wineserver -w 2>/dev/null || true
}
cleanup() {
  stop_wine
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$prefix"

powershell_folder=$prefix/drive_c/windows/system32/WindowsPowerShell/v1.0
status=0
bounded wineboot --init >"$work/wineboot.log" 2>&1 || status=$?
if [ "$status" -eq 124 ]; then
  echo "windows-wine: Wine did not set up a Windows prefix within $time_limit s (wineboot)," \
    "so the Windows tests cannot run:"
  cat "$work/wineboot.log"
  exit 1
elif [ "$status" -ne 0 ] || [ ! -d "$powershell_folder" ]; then
  echo "windows-wine: Wine could not set up a Windows prefix (wineboot failed), so the Windows tests cannot run:"
  cat "$work/wineboot.log"
  exit 1
fi
cp "$build/stand-in/powershell.exe" "$powershell_folder/powershell.exe"
mkdir -p "$prefix/dosdevices/unc/varduna-server/etiketler"

locales=$work/locales
mkdir "$locales"
if ! localedef -i tr_TR -f UTF-8 "$locales/tr_TR.UTF-8" >"$work/localedef.log" 2>&1; then
  echo "windows-wine: the Turkish locale could not be made (package locales):"
  cat "$work/localedef.log"
  exit 1
fi

# One run of the test program (a name for its files and messages, then the VARIABLE=value settings
# of its locale): the tests it lists, the tests with their XML report and output, the judgement of
# the report, the exit status and the output. The output is shown when the run fails.
run_tests() {
  local name=$1 status=0 verdict timed_out=()
  shift
  local list=$work/$name-tests.txt report=$work/$name-report.xml output=$work/$name-output.log
  bounded env "$@" wine "$build/varduna_windows_tests.exe" --gtest_list_tests </dev/null >"$list" \
    2>"$work/$name-list.log" || status=$?
  if [ "$status" -ne 0 ]; then
    if [ "$status" -eq 124 ]; then
      echo "windows-wine ($name): the Windows test program did not list its tests within $time_limit s:"
      stop_wine
    else
      echo "windows-wine ($name): the Windows test program could not list its tests (exit status $status):"
    fi
    cat "$list" "$work/$name-list.log"
    return 1
  fi
  bounded env "$@" VARDUNA_TEST_UNC_SHARE='\\varduna-server\etiketler' GTEST_COLOR=no \
    wine "$build/varduna_windows_tests.exe" "--gtest_output=xml:Z:${report//\//\\}" </dev/null >"$output" 2>&1 ||
    status=$?
  if [ "$status" -eq 124 ]; then
    timed_out=(--timed-out-after "$time_limit")
    stop_wine
  fi
  if verdict=$(python3 scripts/test.d/judge_gtest_report.py "$report" "$list" --output "$output" \
                 --exit-status "$status" "${timed_out[@]}"); then
    status=0
  else
    status=1
    echo "windows-wine ($name): the test program's output:"
    cat "$output"
  fi
  sed "s/^/windows-wine ($name): /" <<<"$verdict"
  return "$status"
}

status=0
run_tests default || status=1
run_tests tr_TR LOCPATH="$locales" LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 \
  VARDUNA_TEST_OEM_CODE_PAGE=857 VARDUNA_TEST_ANSI_CODE_PAGE=1254 || status=1
exit "$status"

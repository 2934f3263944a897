#!/usr/bin/env bash
# The Windows layer's tests, cross-built with mingw-w64 (tests/windows) and run under Wine in a
# private prefix that is removed afterwards. The PowerShell stand-in goes where Windows keeps
# powershell.exe, and a network share \\varduna-server\etiketler is mapped into the prefix. The
# tests run twice: in Wine's default locale and in the office's Turkish one (OEM code page 857, ANSI
# 1254), from a private tr_TR.UTF-8 locale; once the first run has failed the second is not started
# (a hang would be paid twice). The test listing is judged by its form and by Wine's word of an
# unhandled exception (Wine's exit status after a crash at exit is not to be trusted); each run by
# GoogleTest's XML report (the exit status says nothing of the tests a crash left unrun), by the
# exit status, by the output (every test started has ended) and by Wine's word of an unhandled
# exception (a crash after the report was written may still end with status 0). Tests that failed
# only because Wine could not start a child process (Wine's internal error under load, which Windows
# does not give) are run once more, alone, and the output says so. Setting up the prefix, listing
# the tests and running them each have a time limit.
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

# Runs the test program with the VARIABLE=value settings before "--" and the arguments after it,
# within the time limit: sets `status` to its exit status and `time_flags` to what the judge is to
# know of a time-out.
limited_run() {
  local settings=()
  while [ "$1" != -- ]; do settings+=("$1"); shift; done
  shift
  status=0 time_flags=()
  bounded env "${settings[@]}" wine "$build/varduna_windows_tests.exe" "$@" </dev/null || status=$?
  if [ "$status" -eq 124 ]; then
    time_flags=(--timed-out-after "$time_limit")
    stop_wine
  fi
}

# One run of the test program (a name for its files and messages, then the VARIABLE=value settings
# of its locale, then optionally --gtest_filter=...): the tests it lists, judged; the tests with
# their XML report and output, judged by the report, the exit status and the output, which is shown
# when the run fails.
run_tests() {
  local name=$1 status verdict time_flags=() filter=()
  shift
  local settings=("$@")
  if [ "${#settings[@]}" -gt 0 ] && [[ "${settings[-1]}" == --gtest_filter=* ]]; then
    filter=("${settings[-1]}")
    unset 'settings[-1]'
  fi
  local list=$work/$name-tests.txt report=$work/$name-report.xml output=$work/$name-output.log
  limited_run "${settings[@]}" -- --gtest_list_tests "${filter[@]}" >"$list" 2>"$work/$name-list.log"
  if ! verdict=$(python3 scripts/test.d/judge_gtest_report.py listing "$list" --output "$work/$name-list.log" \
                   --exit-status "$status" "${time_flags[@]}"); then
    echo "windows-wine ($name): $verdict; what it wrote:"
    cat "$list" "$work/$name-list.log"
    return 1
  fi
  limited_run "${settings[@]}" VARDUNA_TEST_UNC_SHARE='\\varduna-server\etiketler' GTEST_COLOR=no -- \
    "--gtest_output=xml:Z:${report//\//\\}" "${filter[@]}" >"$output" 2>&1
  if verdict=$(python3 scripts/test.d/judge_gtest_report.py run "$report" "$list" --output "$output" \
                 --exit-status "$status" "${time_flags[@]}" --rerun-list "$work/$name-rerun.txt"); then
    status=0
  else
    status=1
    echo "windows-wine ($name): the test program's output:"
    cat "$output"
  fi
  sed "s/^/windows-wine ($name): /" <<<"$verdict"
  return "$status"
}

# A run in a locale; when its only failures are tests that Wine could not start a child process for,
# those tests once more, alone, and the locale's verdict is theirs.
run_locale() {
  local name=$1
  run_tests "$@" && return 0
  [ -s "$work/$name-rerun.txt" ] || return 1
  local again
  again=$(paste -sd: "$work/$name-rerun.txt")
  echo "windows-wine ($name): Wine could not start a child process for ${again//:/, } (os error 1359, Wine's" \
    "internal error under load, which Windows does not give); running only that once more:"
  run_tests "$name-again" "${@:2}" "--gtest_filter=$again"
}

run_locale default || { echo "windows-wine (tr_TR): not run, as the run in the default locale failed"; exit 1; }
run_locale tr_TR LOCPATH="$locales" LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 \
  VARDUNA_TEST_OEM_CODE_PAGE=857 VARDUNA_TEST_ANSI_CODE_PAGE=1254

#!/usr/bin/env bash
# The Windows layer's tests, cross-built with mingw-w64 (tests/windows) and run under Wine in a
# private prefix that is removed afterwards. The PowerShell stand-in goes where Windows keeps
# powershell.exe, and a network share \\varduna-server\etiketler is mapped into the prefix.
set -euo pipefail
cd "$(dirname "$0")/../.."

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
  command -v "$tool" >/dev/null ||
    { echo "windows-wine: $tool missing (packages g++-mingw-w64-x86-64, wine, wine64: scripts/install-deps)"; exit 1; }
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

prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

powershell_folder=$prefix/drive_c/windows/system32/WindowsPowerShell/v1.0
if ! wineboot --init >"$prefix/wineboot.log" 2>&1 || [ ! -d "$powershell_folder" ]; then
  echo "windows-wine: Wine could not set up a Windows prefix (wineboot failed), so the Windows tests cannot run:"
  cat "$prefix/wineboot.log"
  exit 1
fi
cp "$build/stand-in/powershell.exe" "$powershell_folder/powershell.exe"
mkdir -p "$prefix/dosdevices/unc/varduna-server/etiketler"

status=0
VARDUNA_TEST_UNC_SHARE='\\varduna-server\etiketler' GTEST_COLOR=no \
  timeout 300 wine "$build/varduna_windows_tests.exe" --gtest_brief=1 </dev/null || status=$?
if [ "$status" -eq 124 ]; then
  echo "windows-wine: the Windows tests did not finish within 300 s"
elif [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
  echo "windows-wine: the Windows test program could not run under Wine (exit code $status)"
fi
exit "$status"

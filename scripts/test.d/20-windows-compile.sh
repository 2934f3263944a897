#!/usr/bin/env bash
# The Windows-only sources (and everything that takes a different branch when built for Windows)
# are compiled with the mingw-w64 cross compiler, syntax and types only, so they cannot rot here.
set -euo pipefail
cd "$(dirname "$0")/../.."

compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "windows-compile: $compiler missing (package g++-mingw-w64-x86-64)"; exit 1; }

# Header-only libraries of the build host that the sources include, without the host's C headers.
headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
ln -s /usr/include/nlohmann "$headers/nlohmann"

sources=(src/*/*_windows.cpp src/platform/process.cpp src/platform/exclusive_file.cpp src/platform/windows_command_line.cpp
         src/platform/canonical_path.cpp src/platform/powershell_output.cpp src/lib/file_commands.cpp
         src/sevk/powershell.cpp src/sevk/printer_list.cpp src/sevk/printer_status.cpp src/sevk/label_print.cpp
         src/sevk/label_preview.cpp)
[ -e src/platform/paths.cpp ] && sources+=(src/platform/paths.cpp)
for source in "${sources[@]}"; do
  "$compiler" -std=c++2b -fsyntax-only -Wall -Wextra -Werror -Isrc -isystem "$headers" "$source"
done
echo "windows-compile: ${#sources[@]} sources compile for Windows"

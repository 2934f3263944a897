#!/usr/bin/env bash
# libxlsxwriter is compiled as part of our build (cmake/parts/xlsxwriter.cmake) from Debian's own
# source package, with the build options that make number cells exact. This step fetches that source
# once into a cache folder outside the clone, through a private apt configuration (its own sources
# list, lists and cache folders, so the machine's apt configuration and lists stay untouched), checks
# it, and links it into the clone as .deps/libxlsxwriter. Quiet and quick when it is there already.
#
# Cache folder: $VARDUNA_CACHE_DIR when set, else /var/cache/varduna for root, else
# ${XDG_CACHE_HOME:-~/.cache}/varduna.
set -euo pipefail
cd "$(dirname "$0")/../.."

upstream_version=1.1.4
mirror=http://deb.debian.org/debian
suite=bookworm
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

if [ -n "${VARDUNA_CACHE_DIR:-}" ]; then
  cache=$VARDUNA_CACHE_DIR
elif [ "$(id -u)" -eq 0 ]; then
  cache=/var/cache/varduna
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/varduna
fi
source_dir=$cache/libxlsxwriter-$upstream_version
link=.deps/libxlsxwriter
# What the build reads from the tree; their checksums, taken when the tree was unpacked, show
# later that it is still as Debian shipped it.
build_inputs=(CMakeLists.txt cmake dev/release include src third_party)
manifest=.varduna-sha256

say() { echo "install-deps: $*" >&2; }

# The tree is complete, is version 1.1.4, has the bundled dtoa, and its build inputs are unchanged.
intact() {
  [ -f "$1/$manifest" ] &&
    grep -q "^#define LXW_VERSION \"$upstream_version\"" "$1/include/xlsxwriter.h" 2>/dev/null &&
    [ -f "$1/third_party/dtoa/emyg_dtoa.c" ] &&
    (cd "$1" && sha256sum --quiet --strict -c "$manifest" >/dev/null 2>&1)
}

fail_with_log() {
  say "$1"
  sed 's/^/  /' "$work/log" >&2
  exit 1
}

fetch() {
  work=$(mktemp -d "$cache/fetch.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  # As root, apt downloads as the user _apt, which must reach and write the download folder.
  chmod 755 "$work"
  mkdir -p "$work/lists/partial" "$work/apt-cache/archives/partial" "$work/download"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$work/download"; fi
  echo "deb-src [signed-by=$keyring] $mirror $suite main" >"$work/sources.list"
  local apt_options=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/apt-cache")

  say "fetching Debian's libxlsxwriter $upstream_version source ($mirror $suite) into $source_dir"
  apt-get "${apt_options[@]}" update >"$work/log" 2>&1 ||
    fail_with_log "could not read Debian's source index from $mirror ($suite); apt-get update said:"
  # apt-get update reports an unreachable mirror as a warning only; then the package is unknown.
  (cd "$work/download" && apt-get "${apt_options[@]}" source --download-only libxlsxwriter) >>"$work/log" 2>&1 ||
    fail_with_log "could not download Debian's libxlsxwriter source package from $mirror ($suite); apt said:"

  local dsc version
  dsc=$(find "$work/download" -maxdepth 1 -name 'libxlsxwriter_*.dsc' | head -n 1)
  version=$(sed -n 's/^Version: //p' "$dsc")
  if [[ $version != "$upstream_version"-* ]]; then
    say "Debian's libxlsxwriter source package is version $version; the build needs $upstream_version"
    exit 1
  fi
  # apt has checked the .dsc against the signed source index; dpkg-source checks the archives
  # against the .dsc and applies Debian's changes.
  dpkg-source -x "$dsc" "$work/tree" >"$work/log" 2>&1 ||
    fail_with_log "could not unpack $(basename "$dsc"); dpkg-source said:"
  if ! grep -q "^#define LXW_VERSION \"$upstream_version\"" "$work/tree/include/xlsxwriter.h" ||
    [ ! -f "$work/tree/third_party/dtoa/emyg_dtoa.c" ]; then
    say "the unpacked source of $version is not libxlsxwriter $upstream_version with its bundled dtoa"
    exit 1
  fi
  (cd "$work/tree" && find "${build_inputs[@]}" -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/tree/$manifest"
  rm -rf "$source_dir"
  mv "$work/tree" "$source_dir"
}

mkdir -p "$cache"
# One clone at a time fills the cache.
exec 9>"$cache/.lock"
flock 9
if ! intact "$source_dir"; then
  [ -e "$source_dir" ] && say "the cached source in $source_dir is incomplete or changed; fetching it again"
  fetch
fi
mkdir -p "$(dirname "$link")"
[ "$(readlink "$link" 2>/dev/null)" = "$source_dir" ] || ln -sfn "$source_dir" "$link"

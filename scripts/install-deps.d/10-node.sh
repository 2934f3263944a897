#!/usr/bin/env bash
# The page (web/) is built with Node.js and npm, which do not come from apt here. Checks that they
# are present and new enough, and says plainly what is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f web/package.json ] || exit 0

required_major=20
required_minor=19
if ! command -v node >/dev/null 2>&1; then
  echo "install-deps: Node.js is missing: the page in web/ needs Node.js ${required_major}.${required_minor} or newer with npm." >&2
  echo "install-deps: install Node.js ${required_major} (it is not taken from apt here), then run this again." >&2
  exit 1
fi
version=$(node --version | sed 's/^v//')
major=${version%%.*}
rest=${version#*.}
minor=${rest%%.*}
if ((major < required_major || (major == required_major && minor < required_minor))); then
  echo "install-deps: Node.js $version is too old: the page in web/ needs ${required_major}.${required_minor} or newer." >&2
  exit 1
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "install-deps: npm is missing: it comes with Node.js $version; install npm, then run this again." >&2
  exit 1
fi

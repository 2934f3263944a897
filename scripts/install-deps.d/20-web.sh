#!/usr/bin/env bash
# The page's npm packages: `npm ci` in web/ when node_modules is missing or older than the lock.
set -euo pipefail
cd "$(dirname "$0")/../../web"

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "install-deps: the page needs Node.js 20.19 or newer with npm; node or npm is not installed" >&2
  exit 1
fi
version=$(node -p 'process.versions.node')
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "install-deps: the page needs Node.js 20.19 or newer; found $version" >&2
  exit 1
fi

if [ ! -e node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "install-deps: npm ci in web/"
  npm ci --no-audit --no-fund --loglevel=error
fi

#!/usr/bin/env bash
# The built page in Debian's chromium against the native test server (build/varduna-test-server).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
server="${VARDUNA_TEST_SERVER:-$root/build/varduna-test-server}"
if [ ! -x "$server" ]; then
  echo "e2e: SKIPPED: $server does not exist yet (it comes with the shell's test server)"
  exit 0
fi
if [ ! -x /usr/bin/chromium ]; then
  echo "e2e: /usr/bin/chromium is missing; scripts/install-deps installs it (package chromium)" >&2
  exit 1
fi
bash "$root/scripts/install-deps.d/20-web.sh"
cd "$root/web"
VARDUNA_TEST_SERVER="$server" npx vitest run --config vitest.e2e.config.ts

#!/usr/bin/env bash
# The page: unit and component tests, type check, and the build that the executable embeds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bash "$root/scripts/install-deps.d/20-web.sh"
cd "$root/web"
npx vitest run
npm run --silent typecheck
npm run --silent build
test -f dist/index.html && ls dist/assets/*.js dist/assets/*.css >/dev/null

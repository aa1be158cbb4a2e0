#!/usr/bin/env bash
# Formats the git-tracked sources: C++ with clang-format (.clang-format), JavaScript and
# JSON with Prettier (.prettierrc.json, .prettierignore).
#   format.sh           rewrites what is not formatted (`make format`)
#   format.sh --check   changes nothing, names what is not formatted and fails (ctest `format`)
set -euo pipefail
cd "$(dirname "$0")/.."

prettier=node_modules/.bin/prettier
[ -x "$prettier" ] || { echo "format.sh: no $prettier (npm ci installs it)" >&2; exit 1; }
mapfile -t cpp < <(git ls-files '*.cpp' '*.hpp')
mapfile -t js < <(git ls-files '*.mjs' '*.js' '*.json')

if [ "${1:-}" = --check ]; then
  status=0
  clang-format --dry-run --Werror "${cpp[@]}" || status=1
  "$prettier" --check --log-level warn "${js[@]}" || status=1
  [ "$status" = 0 ] && echo "formatted: ${#cpp[@]} C++ files, ${#js[@]} JavaScript and JSON files"
  exit "$status"
fi
clang-format -i "${cpp[@]}"
"$prettier" --write --log-level warn "${js[@]}"

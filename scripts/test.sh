#!/usr/bin/env bash
# Runs every test of a build (`make test` calls this after building), then repeats why
# each skipped test was skipped below ctest's summary, where it is read:
#   bash scripts/test.sh <build-dir> [jobs]
# A skipped test says why on a line of its output starting "Skipped: ".
set -uo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$build" || exit 1

summary=Testing/Temporary/make-test-output.txt
mkdir -p "$(dirname "$summary")"
ctest --output-on-failure --timeout 600 -j "$jobs" | tee "$summary"
status=${PIPESTATUS[0]}

# ctest lists the skipped tests as "<n> - <name> (Skipped)"; its log of the run holds each
# test's output after a line "<n>/<m> Test: <name>". Each reason is given once, with its tests.
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$summary")
if [ -n "$skipped" ]; then
  echo
  echo "Skipped tests, and why:"
  awk -v skipped="$skipped" '
    BEGIN { n = split(skipped, names, "\n"); for (i = 1; i <= n; i++) wanted[names[i]] = 1 }
    /^[0-9]+\/[0-9]+ Test: / { name = $3; next }
    /^Skipped: / && (name in wanted) && !(name in seen) {
      seen[name] = 1
      reason = substr($0, 10)
      tests[reason] = tests[reason] (tests[reason] == "" ? "" : ", ") name
    }
    END {
      for (r in tests) printf "  %s\n    (%s)\n", r, tests[r]
      for (name in wanted) if (!(name in seen)) printf "  %s: no reason given\n", name
    }
  ' Testing/Temporary/LastTest.log
fi
exit "$status"

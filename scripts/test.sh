#!/usr/bin/env bash
# Runs every test of a build (`make test` calls this after building), then repeats why
# each skipped test was skipped below ctest's summary, where it is read:
#   bash scripts/test.sh <build-dir> [jobs]
# A skipped test says why on a line of its output starting "Skipped: ".
set -uo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$build" || exit 1

ctest --output-on-failure --timeout 600 -j "$jobs"
status=$?

# ctest's log of the run: per test, a "N/M Test: <name>" line, its output, then a line
# "Test Skipped"/"Test Passed"/... Each reason is given once, with its tests.
log=Testing/Temporary/LastTest.log
reasons=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = "" }
  /^Skipped: / && reason == "" { reason = substr($0, 10) }
  /^Test Skipped/ { tests[reason] = tests[reason] (tests[reason] == "" ? "" : ", ") name }
  END { for (r in tests) printf "  %s\n    (%s)\n", r == "" ? "no reason given" : r, tests[r] }
' "$log" 2>/dev/null)
if [ -n "$reasons" ]; then
  echo
  echo "Skipped tests, and why:"
  echo "$reasons"
fi
exit "$status"

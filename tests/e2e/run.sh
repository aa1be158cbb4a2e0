#!/usr/bin/env bash
# `make run` on a machine without a display: scripts/run.sh starts the program on a
# virtual screen, saves a screenshot of the drawn page, closes the program and exits 0.
#   run.sh <source-dir> <build-dir>
set -euo pipefail
source_dir=$1 build=$2
home=$(mktemp -d "${TMPDIR:-/tmp}/tallimore-run-test.XXXXXX")
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

shot=$build/tallimore-screenshot.png
# As it is, and with the tool that closes the window broken (perl cannot load it):
# either way the program closes cleanly.
for perl_options in "" "-MTallimore::NoSuchModule"; do
  rm -f "$shot"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" PERL5OPT="$perl_options" \
    bash "$source_dir/scripts/run.sh" "$build" 2>&1) || fail "run.sh failed: $out"
  echo "$out"
  grep -qF "a screenshot of its window is at $(realpath "$shot")" <<<"$out" || fail "path not reported"
  grep -qF "Tallimore closed (exit status 0)." <<<"$out" || fail "program did not end cleanly"
  fallback=no
  grep -qF "sending SIGTERM instead" <<<"$out" && fallback=yes
  [ "$fallback" = "$([ -n "$perl_options" ] && echo yes || echo no)" ] ||
    fail "closed by SIGTERM: $fallback, expected with PERL5OPT='$perl_options'"
done
[ "$(identify -format '%wx%h' "$shot")" = 1120x860 ] || fail "screenshot is not the 1120x860 window"
# The drawn page: its accent colour (the total and the primary button) is on the shot.
colours=$(convert "$shot" -format %c histogram:info:-)
grep -qi '#0F6B5C' <<<"$colours" || fail "page not drawn"

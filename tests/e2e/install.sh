#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop will find there:
# the executable, the desktop entry and the AppStream metainfo (both validated), and
# the icon at every hicolor size under the name the entry gives.
#   install.sh <build-dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tallimore-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.tallimore.Tallimore
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml

[ -x "$prefix/bin/tallimore" ] || fail "no executable at bin/tallimore"
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no metainfo"

desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" || fail "metainfo does not validate"

# The entry starts the installed program and names the installed icon.
grep -qx 'Exec=tallimore' "$desktop" || fail "Exec is not the installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "Icon=$icon"
for px in 16 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${px}x${px}/apps/$icon.png
  [ -f "$png" ] || fail "no $px px icon"
  [ "$(identify -format '%wx%h %[channels]' "$png")" = "${px}x${px} srgba" ] ||
    fail "$png is $(identify -format '%wx%h %[channels]' "$png")"
done
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch the desktop entry"
echo "installed and valid: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"

#!/usr/bin/env bash
# Installs the build as `make install DESTDIR=...` does and checks what a desktop will
# find there: the executable, the desktop entry and the AppStream metainfo (both
# validated), the icon at every hicolor size under the name the entry gives, and the
# manual page. Then uninstalls and checks that no file is left, nor a folder the
# installation made, while a folder that was there before (share/man) stays.
#   install.sh <source-dir> <build-dir>   (with TALLIMORE_APP_ID and TALLIMORE_ICON_SIZES set)
set -euo pipefail
source=$1 build=$2
stage=$(mktemp -d "${TMPDIR:-/tmp}/tallimore-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$stage/opt/tallimore
mkdir -p "$prefix/share/man"
DESTDIR=$stage bash "$source/scripts/install.sh" "$build" --prefix /opt/tallimore >/dev/null

id=$TALLIMORE_APP_ID
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml

[ -x "$prefix/bin/tallimore" ] || fail "no executable at bin/tallimore"
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no metainfo"
[ -f "$prefix/share/man/man1/tallimore.1.gz" ] || fail "no manual page"

desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" || fail "metainfo does not validate"

# The entry starts the installed program and names the installed icon.
grep -qx 'Exec=tallimore' "$desktop" || fail "Exec is not the installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "Icon=$icon"
for px in $TALLIMORE_ICON_SIZES; do
  png=$prefix/share/icons/hicolor/${px}x${px}/apps/$icon.png
  [ -f "$png" ] || fail "no $px px icon"
  [ "$(identify -format '%wx%h %[channels]' "$png")" = "${px}x${px} srgba" ] ||
    fail "$png is $(identify -format '%wx%h %[channels]' "$png")"
done
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch the desktop entry"
echo "installed and valid: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"

# Everything outside the prefix stays untouched, and uninstalling leaves no file behind.
[ "$(ls -A "$stage")" = opt ] || fail "installed outside DESTDIR: $(ls -A "$stage")"
DESTDIR=$stage cmake -DMANIFEST="$build/install_manifest.txt" \
  -DFOLDERS="$build/install_folders.txt" -P "$source/cmake/uninstall.cmake" >/dev/null
left=$(find "$stage" -type f)
[ -z "$left" ] || fail "left after uninstalling: $left"
# Nor a folder the installation made (share/doc/tallimore and the rest), while the one
# that was there before stays, although it is empty now.
left=$(cd "$stage" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./opt ./opt/tallimore ./opt/tallimore/share ./opt/tallimore/share/man " ] ||
  fail "after uninstalling, expected the folders there before, found: $left"
echo "uninstalled: no file left, nor a folder the installation made"

#!/usr/bin/env bash
# The app id is said once, at the top of the build: configured with another id, the build
# installs a desktop entry, AppStream metainfo and icons that are named after it, refer
# to it, validate, and keep no trace of the usual id.
#   other-app-id.sh <source-dir>
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tallimore-other-id.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

id=org.example.Reckoner
cmake -S "$source" -B "$work/build" -DTALLIMORE_TESTS=OFF -DTALLIMORE_APP_ID=$id >/dev/null
DESTDIR=$work/stage cmake --install "$work/build" --component desktop --prefix /usr >/dev/null
share=$work/stage/usr/share

desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" || fail "metainfo does not validate"
grep -qx "Icon=$id" "$desktop" || fail "the entry names another icon"
grep -qx "StartupWMClass=$id" "$desktop" || fail "the entry names another window class"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo has another id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo launches another desktop entry"
for px in $TALLIMORE_ICON_SIZES; do
  [ -f "$share/icons/hicolor/${px}x${px}/apps/$id.png" ] || fail "no $px px icon named $id"
done
grep -q "id = \"$id\"" "$work/build/generated/app_info.hpp" || fail "the program has another id"
usual=$TALLIMORE_APP_ID
left=$(grep -rl "$usual" "$share" || true)
[ -z "$left" ] || fail "$usual still in: $left"
echo "installed under $id: $(cd "$share" && find . -type f | sort | tr '\n' ' ')"

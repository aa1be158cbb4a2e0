#!/usr/bin/env bash
# Installs a build (`make install`; DESTDIR as usual) and notes, in install_folders.txt
# beside the install_manifest.txt that CMake writes, the folders this installation made:
# `make uninstall` removes those once empty, and never a folder that was there before
# (a system's /usr/local/share/man, say).
#   [DESTDIR=<stage>] install.sh <build-dir> [cmake --install options, as --prefix <folder>]
# Like the manifest, the list holds the paths without the DESTDIR.
set -euo pipefail
build=$1
shift
record=$build/install_folders.txt

# Which paths the installation writes: a trial installation into a scratch folder.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tallimore-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" "$@" >/dev/null

# The folders above each path that are not there yet; and those an earlier installation
# made, while they are still there.
made=()
while IFS= read -r file; do
  folder=${file%/*}
  while [ -n "$folder" ] && [ ! -e "${DESTDIR:-}$folder" ]; do
    made+=("$folder")
    folder=${folder%/*}
  done
done <"$build/install_manifest.txt"
if [ -f "$record" ]; then
  while IFS= read -r folder; do
    [ -d "${DESTDIR:-}$folder" ] && made+=("$folder")
  done <"$record"
fi

cmake --install "$build" "$@"
# Deepest first, the order they can be removed in.
printf '%s\n' "${made[@]}" | sort -ru | sed '/^$/d' >"$record"

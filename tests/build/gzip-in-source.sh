#!/usr/bin/env bash
# gzip_file in an in-source build, where the compressed file lands beside its input: the
# input stays as it was and the output unpacks to it, also when the input changes.
# Usage: gzip-in-source.sh <path of cmake/gzip.cmake>
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$1" "$folder/gzip.cmake"
cat >"$folder/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(gzip_in_source NONE)
include(gzip.cmake)
gzip_file(manual ${CMAKE_CURRENT_SOURCE_DIR}/manual.1 ${CMAKE_CURRENT_BINARY_DIR}/manual.1.gz)
CMAKE
cd "$folder"
for text in 'first text' 'changed text'; do
  echo "$text" >manual.1
  [ ! -e manual.1.gz ] || touch -d '1 hour ago' manual.1.gz # older than the changed input
  cmake -S . -B . >/dev/null
  cmake --build . >/dev/null
  [ "$(cat manual.1)" = "$text" ] || { echo "the input was changed or removed" >&2; exit 1; }
  [ "$(gzip -dc manual.1.gz)" = "$text" ] || { echo "the output does not unpack to the input" >&2; exit 1; }
done

#!/bin/sh
# Runs a test that needs root; as any other account it says why it is skipped and exits
# 77, which ctest reports as a skip (the test's SKIP_RETURN_CODE):
#   root-only.sh <why it needs root> <command> [arguments]
if [ "$(id -u)" != 0 ]; then
  echo "Skipped: needs root ($1): run it with sudo make test"
  exit 77
fi
shift
exec "$@"

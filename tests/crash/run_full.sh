#!/bin/sh
# The long crash test: 1000 kills of a child working on receipts, each
# followed by a check of the database. Prints the figures for the docs.
#
#   tests/crash/run_full.sh [BUILD_DIR] [extra crash_driver options, e.g. --seed 42 --keep]
#
# BUILD_DIR defaults to ./build; crash_driver lives in its bin/ folder.
set -eu
build_dir=${1:-build}
[ $# -gt 0 ] && shift
driver="$build_dir/bin/crash_driver"
if [ ! -x "$driver" ]; then
    echo "no $driver: build the target crash_driver first" >&2
    exit 2
fi
echo "crash_driver run --kills 1000 $*  ($(nproc) cores, $(date '+%Y-%m-%d %H:%M'))"
exec "$driver" run --kills 1000 "$@"

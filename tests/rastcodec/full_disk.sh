#!/bin/sh
# Runs the full-disk test of rastcodec.dll with every file of the test
# process limited to 32 KB (SIGXFSZ ignored, so a write beyond fails as on a
# full disk). Wine's server must run before the limit: it writes the prefix.
#   full_disk.sh WINE_RUN TEST_EXE PREFIX
set -u
. "$(dirname "$0")/../selected_tests.sh"
WINEPREFIX=$3 wineserver -p5 2>/dev/null
require_selected "$1" "$2" '*OnAFullDisk*' --gtest_also_run_disabled_tests
trap '' XFSZ
ulimit -f 32
TYVORN_FULL_DISK_BYTES=32768 exec "$1" "$2" --gtest_also_run_disabled_tests --gtest_filter='*OnAFullDisk*'

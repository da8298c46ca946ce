#!/bin/sh
# Each kind of run onto a small disk of its own that another writer fills
# (capture_write_fault_test.cpp), then the files it left read by standard
# tools against what the dialog reported. Needs root for the mounts;
# skipped (77) otherwise, failed on CI.
#   capture_write_fault.sh WINE-RUN TEST-PROGRAM FOLDER
set -u
. "$(dirname "$0")/../../selected_tests.sh"
wine_run=$1 program=$2 disk=$3
# CI runs as root: there a disk that cannot be had fails rather than skips.
no_disk=77
[ "${CI:-}" = true ] && no_disk=1
[ "$(id -u)" = 0 ] || { echo "not root: no small disk"; exit $no_disk; }
mkdir -p "$disk"
mountpoint -q "$disk" && umount "$disk"
trap 'mountpoint -q "$disk" && umount "$disk"' EXIT
failed=0
for filter in 'Disk/*/FullAtStart' 'Disk/*/SingleAvi' 'Disk/*/EndlessParts' 'Disk/*/BmpSeries' \
              '*WriteFaultInTheLibrary*'; do
  echo "== $filter"
  require_selected "$wine_run" "$program" "$filter"
  mount -t tmpfs -o size=16m tyvorn-capture "$disk" || { echo "tmpfs cannot be mounted here"; exit $no_disk; }
  if TYVORN_SMALL_DISK=$disk "$wine_run" "$program" --gtest_filter="$filter"; then
    ls -l "$disk"
    python3 "$(dirname "$0")/check_capture_files.py" --expect "$disk" || failed=1
  else
    failed=1
  fi
  umount "$disk"
done
exit $failed

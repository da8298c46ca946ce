#!/bin/sh
# Each kind of run onto a small disk of its own that another writer fills
# (capture_write_fault_test.cpp), then the files it left read by standard
# tools against what the dialog reported. The disk is a tmpfs, or an ext4
# file system in a file mounted through a loop device. Needs root for the
# mounts; skipped (77) otherwise, failed on CI.
#   capture_write_fault.sh WINE-RUN TEST-PROGRAM FOLDER tmpfs|ext4 CASE...
set -u
. "$(dirname "$0")/../../selected_tests.sh"
wine_run=$1 program=$2 disk=$3 kind=$4
shift 4
# CI runs as root: there a disk that cannot be had fails rather than skips.
no_disk=77
[ "${CI:-}" = true ] && no_disk=1
[ "$(id -u)" = 0 ] || { echo "not root: no small disk"; exit $no_disk; }
mkdir -p "$disk"
mountpoint -q "$disk" && umount "$disk"
image=$disk.img
trap 'mountpoint -q "$disk" && umount "$disk"; rm -f "$image"' EXIT
mount_disk() {
  if [ "$kind" = ext4 ]; then
    rm -f "$image"
    truncate -s 24m "$image" && mkfs.ext4 -q -F -m 0 "$image" && mount -o loop "$image" "$disk" &&
      rmdir "$disk/lost+found"
  else
    mount -t tmpfs -o size=16m tyvorn-capture "$disk"
  fi
}
failed=0
for case in "$@"; do
  filter="Disk/*/$case"
  [ "$case" = WriteFaultInTheLibrary ] && filter="*$case*"
  echo "== $kind: $filter"
  require_selected "$wine_run" "$program" "$filter"
  mount_disk || { echo "$kind cannot be mounted here"; exit $no_disk; }
  if TYVORN_SMALL_DISK=$disk "$wine_run" "$program" --gtest_filter="$filter"; then
    ls -l "$disk"
    python3 "$(dirname "$0")/check_capture_files.py" --expect "$disk" || failed=1
  else
    failed=1
  fi
  umount "$disk"
done
exit $failed

#!/bin/sh
# A long endless recording in parts, run by hand (it takes as long as it
# records, so the suite leaves it out): the capture dialog records onto a
# folder with room for it (capture_recording_test.cpp), then every part is
# read by standard tools against the count the recording reported.
#   capture_endless_soak.sh WINE-RUN TEST-PROGRAM FOLDER [MINUTES [PART-MB]]
# Ten minutes in parts of 64 MB by default: some 27 part changes.
set -u
. "$(dirname "$0")/../../selected_tests.sh"
wine_run=$1 program=$2 folder=$3 minutes=${4:-10} part=${5:-64}
mkdir -p "$folder" || exit 1
require_selected "$wine_run" "$program" '*LongEndless*'
TYVORN_ENDLESS_DISK=$folder TYVORN_ENDLESS_MINUTES=$minutes TYVORN_ENDLESS_PART_MB=$part \
  "$wine_run" "$program" --gtest_filter='*LongEndless*' || exit 1
ls -l "$folder"
python3 "$(dirname "$0")/check_capture_files.py" --expect "$folder"

#!/usr/bin/env bash
# Builds the native benchmarks optimised and without sanitizers, and runs them.
#   bench.sh [benchmark args...]    e.g. --benchmark_filter=SmoothRect
#   bench.sh stack [--frames=N] [--size=WxH] [--ini=FILE] [--threads=N] [--pattern=x,y,w,h]
#       stacks a synthetic series (1000 frames of 1280x960 by default, written
#       once into $TYVORN_SERIES_DIR or /tmp) with 1 worker and with N workers
#       (default: the core count) one after the other, and prints both times,
#       their ratio and the peak memory of each run.
#   bench.sh stack-win [--frames=N] [--size=WxH] [--threads=N] [--checkmix=X] [--selection=X] [--avi]
#       the same series through the program's threaded run (RunStackingThreaded)
#       in the Windows build under Wine, with 1 worker and with N; sharpness
#       only unless --checkmix says otherwise. --avi makes the series colour
#       (640x480 unless --size says otherwise), writes its frames into an
#       uncompressed AVI as well and stacks both, the pictures and the video.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTYVORN_SANITIZE=OFF >/dev/null

command=${1:-}
if [[ "$command" != stack && "$command" != stack-win ]]; then
  cmake --build "$root/build/bench" --target tyvorn_bench
  exec "$root/build/bench/tests/bench/tyvorn_bench" "$@"
fi

shift
frames=1000 size="" ini="" threads=$(nproc) pattern="" checkmix=1 selection=0.25 avi=""
for arg in "$@"; do
  case "$arg" in
    --frames=*) frames=${arg#*=} ;;
    --size=*) size=${arg#*=} ;;
    --avi) [[ "$command" == stack-win ]] || { echo "bench.sh stack: --avi is for stack-win" >&2; exit 2; }
           avi=1 ;;
    --ini=*) ini=${arg#*=} ;;
    --threads=*) threads=${arg#*=} ;;
    --pattern=*) pattern=$arg ;;
    --checkmix=*) checkmix=${arg#*=} ;;
    --selection=*) selection=${arg#*=} ;;
    *) echo "bench.sh $command: unknown option $arg" >&2; exit 2 ;;
  esac
done
size=${size:-$([[ -n "$avi" ]] && echo 640x480 || echo 1280x960)}
cmake --build "$root/build/bench" --target tyvorn_stack >/dev/null
stack="$root/build/bench/tests/bench/tyvorn_stack"
series="${TYVORN_SERIES_DIR:-/tmp}/tyvorn-series-${frames}-${size}${avi:+-avi}"
if [[ ! -f "$series/frame$(printf %04d $((frames - 1))).bmp" || (-n "$avi" && ! -f "$series/series.avi") ]]; then
  "$stack" --make-series="$series" --frames="$frames" --size="$size" ${avi:+--avi}
fi

if [[ "$command" == stack-win ]]; then
  if [[ ! -d "$root/build/win" ]]; then
    echo "bench.sh stack-win: build the Windows build first (scripts/build.sh win)" >&2
    exit 2
  fi
  cmake --build "$root/build/win" --target stacking_win_tests >/dev/null
  . "$root/scripts/lib.sh"
  wine_env "$root/build/win"
  start_xvfb
  wine_prefix_ready
  wineserver -p
  "$TYVORN_WINE" wineboot >/dev/null 2>&1
  status=0
  log="$root/build/win/stack-win.log"
  : >"$log"
  # The series' first picture, then (with --avi) its video.
  . "$root/tests/selected_tests.sh"
  (cd "$root/build/win/tests/stacking" &&
    require_selected "$root/build/win/wine-run" ./stacking_win_tests.exe '*DISABLED_TimeTheThreadedRun' \
      --gtest_also_run_disabled_tests) || { wineserver -k; stop_xvfb; exit 1; }
  for first in frame0000.bmp ${avi:+series.avi}; do
    (cd "$root/build/win/tests/stacking" &&
      TYVORN_BENCH_SERIES="Z:$(realpath "$series/$first" | tr / '\\')" TYVORN_BENCH_THREADS="$threads" \
        TYVORN_BENCH_CHECKMIX="$checkmix" TYVORN_BENCH_SELECTION="$selection" \
        "$root/build/win/wine-run" ./stacking_win_tests.exe --gtest_also_run_disabled_tests \
        --gtest_filter='*DISABLED_TimeTheThreadedRun') 2>&1 | sed "s/^RunStackingThreaded/$first: &/" >>"$log" ||
      status=$?
  done
  wineserver -k
  stop_xvfb
  echo "$frames frames of $size, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  grep -E 'RunStackingThreaded|Failure|FAILED' "$log" || cat "$log"
  if [[ -n "$avi" ]]; then
    # N workers: the video's time against the pictures'; the same frames give the same result.
    grep -o ' workers [0-9.]* s, .*' "$log" | LC_ALL=C awk '{ t[NR] = $2; r[NR] = $NF }
      END { if (NR == 2) printf "  video / pictures with N workers: %.2fx; results %s\n", (t[1] > 0 ? t[2] / t[1] : 0),
            (r[1] == r[2] ? "identical" : "DIFFERENT") }'
  fi
  exit $status
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The run keeps "recenter.tmp" in the current folder.
cd "$work"
[[ -n "$ini" ]] && ini="--ini=$(realpath "$ini")"

# Seconds and peak memory (MB) of one run with the given worker count.
run() {
  /usr/bin/time -f '%M' -o "$work/mem" "$stack" ${ini:+"$ini"} ${pattern:+"$pattern"} --threads="$1" \
    "$series/frame0000.bmp" "$work/result-$1.fts" >"$work/out" || { cat "$work/out" >&2; exit 1; }
  seconds=$(sed -n 's/.* in \([0-9.]*\) s,.*/\1/p' "$work/out")
  megabytes=$(awk '{printf "%.0f", $1 / 1024}' "$work/mem")
}
run 1
one=$seconds one_mb=$megabytes
run "$threads"
many=$seconds many_mb=$megabytes
cmp -s "$work/result-1.fts" "$work/result-$threads.fts" && same="identical" || same="DIFFERENT"
awk -v f="$frames" -v s="$size" -v n="$threads" -v a="$one" -v b="$many" -v ma="$one_mb" -v mb="$many_mb" \
  -v same="$same" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  printf "%d frames of %s, load average %s\n", f, s, load
  printf "  1 worker:   %6.2f s  %5.2f ms a frame  peak %d MB\n", a, 1000 * a / f, ma
  printf "  %d workers: %6.2f s  %5.2f ms a frame  peak %d MB\n", n, b, 1000 * b / f, mb
  printf "  1 -> %d workers: %.2fx faster; results %s\n", n, (b > 0 ? a / b : 0), same
}'

#!/usr/bin/env bash
# Sets up the machine, builds both builds and runs every test: the native
# build with sanitizers, then the Windows build under Wine on an own Xvfb.
# The optimised native build is built in between, its tests not run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/lib.sh"
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}   # a shared machine may ask for fewer
start=$SECONDS

"$root/scripts/setup.sh"

echo "== native build (sanitizers)"
"$root/scripts/build.sh" native
ctest --test-dir "$root/build/native" -j "$jobs" --output-on-failure --timeout 600

# Optimisation warns of what the sanitizer build does not see; with warnings
# as errors the optimised build must build every target too. Built, not run:
# the tests ran above.
echo "== optimised native build (no sanitizers, build only)"
"$root/scripts/build.sh" bench

echo "== Windows build (Wine)"
"$root/scripts/build.sh" win
wine_env "$root/build/win"
start_xvfb
# One persistent wineserver for the whole run: without it every test waits
# for the server that inherited its output pipe.
cleanup() { wineserver -k 2>/dev/null || true; stop_xvfb; }
trap cleanup EXIT
wine_prefix_ready
wineserver -p
"$TYVORN_WINE" wineboot >/dev/null 2>&1 || true
# No test takes more than a few seconds. A Wine process that hangs or fails to
# start once on a loaded machine is stopped early and run again; a test that
# fails three times fails the run. Tests that passed only on a rerun are
# named at the end: each is a fault to find, not to hide.
log=$(mktemp)
set +e
ctest --test-dir "$root/build/win" -j "$jobs" --output-on-failure --timeout 120 --repeat until-pass:3 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
reruns=$(sed -nE 's/.*Test +#[0-9]+: ([^ ]+) .*/\1 &/p' "$log" |
  awk '{ if ($0 ~ / Passed /) passed[$1] = 1; else failed[$1] = 1 }
       END { for (t in failed) if (t in passed) print t }' | sort)
rm -f "$log"
if [ -n "$reruns" ]; then
  echo "== passed only on a rerun (flaky):"
  printf '   %s\n' $reruns
fi
[ "$status" -eq 0 ] || exit "$status"

echo "== all tests passed in $((SECONDS - start)) s"

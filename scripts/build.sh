#!/usr/bin/env bash
# Configures and builds one of the two builds, everything or the targets
# named after it:
#   build.sh win [target...]      Windows build (MinGW-w64) in build/win
#   build.sh native [target...]   platform-free libraries with sanitizers in build/native
#   build.sh bench [target...]    the same optimised, without sanitizers, in build/bench
#                                 (where the benchmarks and the stacking measurements run)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind=${1:?usage: build.sh win|native|bench [target...]}
shift
# A compiler cache makes a rebuild after a checkout, or in a second work tree,
# take seconds; paths inside the tree are hashed relative to it.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
case "$kind" in
  win)
    prefix=$("$root/scripts/build-deps.sh" --print-prefix)
    dcraw=$("$root/scripts/build-dcraw.sh" --print-path)
    # Libraries found in an earlier prefix stay cached, and that prefix is
    # gone once the codec libraries were built anew: configure afresh.
    cache="$root/build/win/CMakeCache.txt"
    if [ -f "$cache" ] && [ "$(sed -n 's/^TYVORN_DEPS_PREFIX:[A-Z]*=//p' "$cache")" != "$prefix" ]; then
      rm -f "$cache"
    fi
    cmake -S "$root" -B "$root/build/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTYVORN_DEPS_PREFIX="$prefix" \
      -DTYVORN_DCRAW_EXE="$dcraw" "${launcher[@]}" >/dev/null
    ;;
  native)
    cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    ;;
  bench)
    cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTYVORN_SANITIZE=OFF \
      "${launcher[@]}" >/dev/null
    ;;
  *) echo "usage: build.sh win|native|bench [target...]" >&2; exit 2 ;;
esac
if [ $# -gt 0 ]; then
  cmake --build "$root/build/$kind" --target "$@"
else
  cmake --build "$root/build/$kind"
fi

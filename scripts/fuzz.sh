#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
#   fuzz.sh                      list the targets
#   fuzz.sh NAME [libFuzzer args] e.g. fuzz.sh bmp_fuzz -runs=100000
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTYVORN_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$root/build/fuzz"
if [ $# -eq 0 ]; then
  ls "$root/build/fuzz/tests/fuzz" | grep '_fuzz$' || echo "no fuzz targets"
  exit 0
fi
name=$1; shift
corpus="$root/build/fuzz/corpus/$name"
mkdir -p "$corpus"
seeds="$root/tests/fuzz/seeds/${name%_fuzz}"
[ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
# The PNG reader also starts from libpng's own test images (PngSuite, the
# colour-type series and the crashers) out of the source tarball that
# build-deps.sh fetched, so the fuzzer reaches past the header at once.
if [ "$name" = png_picture_fuzz ]; then
  tarballs="$(dirname "$("$root/scripts/build-deps.sh" --print-prefix)")/tarballs"
  libpng=$(ls "$tarballs"/libpng1.6_*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n1 || true)
  if [ -n "$libpng" ]; then
    tar -xf "$libpng" -C "$corpus" --wildcards --no-anchored --transform='s|.*/||' '*.png'
  else
    echo "fuzz.sh: no libpng source in $tarballs (run scripts/build-deps.sh); seeds of our own only" >&2
  fi
fi
# What a reader may allocate for the inputs the fuzzer feeds it: above that a
# claimed size costs more than the file can hold, which libFuzzer's default
# (the whole RSS limit) lets pass unnoticed. Later arguments override these.
# The codec targets run with the library's own limit, but for GIF and JPEG,
# whose small files may rightly claim up to it (a screen around a small
# image, flat arithmetic-coded blocks), lowered to 12 MB; what their inputs
# of at most 4 KB may rightly give (a DIB, its 24-bit copy) bounds them.
case "$name" in
  fits_picture_fuzz) malloc_mb=128 ;;
  png_picture_fuzz) malloc_mb=1024 ;;   # 13 KB of PNG may rightly unpack to 640 MB
  record_file_fuzz | batch_file_fuzz) malloc_mb=64 ;;
  avi_index_fuzz) malloc_mb=16 ;;   # 12 bytes kept for every 8-byte chunk head of the file
  # GIF: 2731 LZW-coded pixels a byte, 11 MB; PCX: 31.5 bytes a byte, BMP:
  # 1, 1 MB of one-bit pixels; the round trip's colour copies of at most
  # 4 M pixels, 12 MB.
  gif_fuzz | pcx_fuzz | bmp_fuzz) malloc_mb=16 ;;
  # JPEG: a block of 64 pixels a bit, 6 MB in colour, and libjpeg's
  # coefficients of a progressive grey picture, twice its DIB of up to 12 MB.
  jpeg_fuzz) malloc_mb=32 ;;
  # A row of a fax-coded (CCITT) strip may take one bit: 4 KB could rightly
  # claim the library's whole limit of 1 GiB, so TIFF inputs stay within
  # 512 bytes, which may give 4096 rows of 65535 pixels (268 MB).
  tiff_fuzz) malloc_mb=320 ;;
  *) malloc_mb=256 ;;
esac
case "$name" in
  gif_fuzz | jpeg_fuzz | pcx_fuzz | bmp_fuzz) set -- -max_len=4096 "$@" ;;
  tiff_fuzz) set -- -max_len=512 "$@" ;;
esac
"$root/build/fuzz/tests/fuzz/$name" -malloc_limit_mb="$malloc_mb" -rss_limit_mb=2048 -timeout=10 "$corpus" "$@"

#!/bin/sh
# Progressive JPEGs as cjpeg, jpegtran and ImageMagick write them, with their
# own scan scripts and with bit-plane scripts that refine every band of every
# component to its last bit, each beside djpeg's reading of it (PPM, or PGM
# for grey).
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
convert logo: -resize 320x240! -depth 8 logo.ppm
convert logo: -resize 320x240! -colorspace Gray -depth 8 logo.pgm
cjpeg -quality 95 logo.ppm >colour.jpg
cjpeg -quality 95 -grayscale logo.ppm >grey.jpg

# A scan script: the DC of components $1 (e.g. "0,1,2") from bit $2 on, then
# each band given as "component:first-last" from bit $3 on, then every bit
# below them refined, bit by bit, to the last.
bitplanes() {
  dc=$1 dcbit=$2 acbit=$3
  shift 3
  echo "$dc: 0-0, 0, $dcbit;"
  for band in "$@"; do echo "${band%%:*}: ${band#*:}, 0, $acbit;"; done
  bit=$dcbit
  while [ "$bit" -gt 0 ]; do
    echo "$dc: 0-0, $bit, $((bit - 1));"
    bit=$((bit - 1))
  done
  bit=$acbit
  while [ "$bit" -gt 0 ]; do
    for band in "$@"; do echo "${band%%:*}: ${band#*:}, $bit, $((bit - 1));"; done
    bit=$((bit - 1))
  done
}
# 17 refinement scans: DC from bit 2, each component's AC from bit 5.
bitplanes 0,1,2 2 5 0:1-63 1:1-63 2:1-63 >refinements17.txt
# The bands of libjpeg's own script, each from bit 10 (the deepest the
# tools write): 55 scans.
bitplanes 0,1,2 10 10 0:1-5 0:6-63 1:1-63 2:1-63 >bands_from_bit10.txt
# Three bands of a grey picture from bit 10: 44 scans, each over every block.
bitplanes 0 10 10 0:1-5 0:6-20 0:21-63 >grey_three_bands.txt

cjpeg -progressive -quality 90 logo.ppm >cjpeg.jpg
cjpeg -progressive -quality 90 logo.pgm >cjpeg_grey.jpg
cjpeg -progressive -arithmetic -quality 90 logo.ppm >cjpeg_arithmetic.jpg
jpegtran -progressive colour.jpg >jpegtran.jpg
jpegtran -scans refinements17.txt colour.jpg >refinements17.jpg
jpegtran -scans bands_from_bit10.txt colour.jpg >bands_from_bit10.jpg
jpegtran -scans grey_three_bands.txt grey.jpg >grey_three_bands.jpg
convert logo.ppm -quality 90 -interlace JPEG magick.jpg
for f in cjpeg cjpeg_grey cjpeg_arithmetic jpegtran refinements17 bands_from_bit10 grey_three_bands magick; do
  djpeg -pnm "$f.jpg" >"$f.pnm"
done
rm logo.ppm logo.pgm colour.jpg grey.jpg ./*.txt

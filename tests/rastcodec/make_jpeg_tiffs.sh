#!/bin/sh
# JPEG-compressed TIFFs as tiffcp and ImageMagick write them, each beside
# tiff2rgba's reading of it (uncompressed RGBA, top row first).
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
convert rose: -depth 8 rose.tif
convert logo: -resize 200x150! -depth 8 logo.tif
tiffcp -c jpeg -r 16 rose.tif ycbcr_strips.tif
tiffcp -c jpeg:r -r 16 rose.tif rgb_strips.tif
tiffcp -c jpeg -t -w 32 -l 32 logo.tif ycbcr_tiles.tif
tiffcp -c jpeg:r -t -w 48 -l 32 logo.tif rgb_tiles.tif
convert rose: -compress JPEG magick_rgb.tif
convert logo: -resize 200x150! -colorspace Gray -compress JPEG magick_grey.tif
for f in ycbcr_strips ycbcr_tiles rgb_strips rgb_tiles magick_rgb magick_grey; do
  tiff2rgba -c none "$f.tif" "$f.rgba.tif"
done
rm rose.tif logo.tif

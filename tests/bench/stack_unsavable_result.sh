#!/bin/sh
# tyvorn_stack: stacks a small series into a folder that does not exist
# (must fail) and then into one that does (must succeed).
set -u
stack=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$stack" --make-series="$dir/series" --frames=6 --size=96x72 >/dev/null || exit 1
first="$dir/series/frame0000.bmp"
out=$("$stack" "$first" "$dir/fehlt/summe.fts" 2>"$dir/err")
rc=$?
if [ "$rc" -eq 0 ] || echo "$out" | grep -q '^stacked'; then
  echo "unsavable result reported as done (exit $rc): $out"; exit 1
fi
grep -q "Bild $dir/fehlt/summe.fts nicht zu speichern" "$dir/err" || { echo "no message:"; cat "$dir/err"; exit 1; }
out=$("$stack" "$first" "$dir/summe.fts" 2>"$dir/err") || { echo "saving failed: $out"; cat "$dir/err"; exit 1; }
echo "$out" | grep -q '^stacked' && [ -s "$dir/summe.fts" ] || { echo "no result: $out"; exit 1; }

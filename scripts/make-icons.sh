#!/usr/bin/env bash
# Draws the program's icons with ImageMagick: a blue rounded tile holding a
# white page with a folded corner and three text lines. Writes assets/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
  -fill '#0a84ff' -draw "roundrectangle 8,8 247,247 48,48" \
  -fill '#ffffff' -draw "polygon 68,40 156,40 196,80 196,216 68,216" \
  -fill '#9fc9ff' -draw "polygon 156,40 196,80 156,80" \
  -fill '#0a84ff' -draw "roundrectangle 88,104 176,116 6,6" \
  -fill '#5aa9ff' -draw "roundrectangle 88,132 176,144 6,6" \
  -fill '#5aa9ff' -draw "roundrectangle 88,160 148,172 6,6" \
  -fill '#ff9f0a' -draw "circle 176,188 176,206" \
  "$out/ToviraPDF_icon_256.png"
for s in 16 24 32 48 64 128 256; do
  convert "$out/ToviraPDF_icon_256.png" -resize ${s}x${s} "$tmp/icon_$s.png"
done
convert "$tmp"/icon_16.png "$tmp"/icon_24.png "$tmp"/icon_32.png "$tmp"/icon_48.png \
  "$tmp"/icon_64.png "$tmp"/icon_128.png "$tmp"/icon_256.png "$out/ToviraPDF.ico"
echo "wrote $out/ToviraPDF_icon_256.png and $out/ToviraPDF.ico"

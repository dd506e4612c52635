#!/usr/bin/env bash
# Draws the program's icons with ImageMagick: a blue rounded tile holding a
# white page with a folded corner and three text lines. Writes assets/ and
# the hicolor theme icons that an install puts under share/icons.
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
  convert "$out/ToviraPDF_icon_256.png" -resize ${s}x${s} -strip -depth 8 "$tmp/icon_$s.png"
done
convert "$tmp"/icon_16.png "$tmp"/icon_24.png "$tmp"/icon_32.png "$tmp"/icon_48.png \
  "$tmp"/icon_64.png "$tmp"/icon_128.png "$tmp"/icon_256.png "$out/ToviraPDF.ico"
# Named by the desktop id (TOVIRA_APP_ID in CMakeLists.txt), as the desktop entry asks for it.
app_id=org.tovirapdf.ToviraPDF
for s in 16 32 48 64 128 256; do
  dir=data/icons/hicolor/${s}x${s}/apps
  mkdir -p "$dir"
  cp "$tmp/icon_$s.png" "$dir/$app_id.png"
done
echo "wrote $out/ToviraPDF_icon_256.png, $out/ToviraPDF.ico and data/icons/hicolor/*/apps/$app_id.png"

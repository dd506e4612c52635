#!/usr/bin/env bash
# Ctrl+I in the real program under a real X server: the page and its
# thumbnail turn dark with light text, the red block stays red (lighter), and
# a second Ctrl+I brings the plain page back. Checked on screenshots.
set -euo pipefail
exe=$(realpath -- "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tools/prepare.sh" xdotool python3 import convert

# One page: black text and a dark red square, 100 pt wide; the square's
# colour inverted as the program inverts it (luma to 259 - luma, chroma kept).
python3 "$here/tools/long_pdf.py" "$work/home/night.pdf" 1 1
read -r red green blue <<<"$(python3 "$here/tools/long_pdf.py" --colour 1 1)"
read -r night_red night_green night_blue <<<"$(python3 -c '
import sys
c = [int(v) for v in sys.argv[1:]]
luma = (19595 * c[0] + 38470 * c[1] + 7471 * c[2] + 32768) >> 16
print(*(min(255, max(0, v + 259 - 2 * luma)) for v in c))' "$red" "$green" "$blue")"

# Inside the X server, given the window id. The sidebar is the window's left
# 240 pixels; the page area is right of it.
cat >"$work/check.sh" <<SCRIPT
#!/usr/bin/env bash
set -u
win=\$1
eval "\$(xdotool getwindowgeometry --shell "\$win")"
shot() { sleep 1.5; import -window root "$work/\$1.png"; }
# Pixels of one colour in a part of the window: count SHOT COLOUR LEFT WIDTH
count() {
  convert "$work/\$1.png" -crop "\$4x\$((HEIGHT - 120))+\$((X + \$3))+\$((Y + 100))" +repage txt:- | grep -ci "\$2"
}
# Pixels darker than a quarter of full light in a part of the window: dark SHOT LEFT WIDTH
dark() {
  convert "$work/\$1.png" -crop "\$3x\$((HEIGHT - 120))+\$((X + \$2))+\$((Y + 100))" +repage \
    -colorspace Gray -threshold 25% -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}
block() { bash "$here/tools/find_block.sh" "$work/\$1.png" \$2 \$3 \$4 \$((X + 250)); }
big() { read -r w h <<<"\$1"; [ "\${w:-0}" -ge 100 ] && [ "\${h:-0}" -ge 100 ]; }
fail() { echo "\$1"; exit 1; }

xdotool mousemove \$((X + WIDTH * 2 / 3)) \$((Y + HEIGHT - 80)) click 1
shot plain
big "\$(block plain $red $green $blue)" || fail "no red block on the plain page"
# (Glyph edges have a few pixels of any grey.)
[ "\$(count plain '#040404' 250 \$((WIDTH - 250)))" -lt 2000 ] || fail "dark paper before Ctrl+I"

xdotool key --window "\$win" ctrl+i
shot night
# The red block, lighter: luma inverted, hue kept.
big "\$(block night $night_red $night_green $night_blue)" || fail "no light red block after Ctrl+I"
big "\$(block night $red $green $blue)" && fail "the plain red block is still shown"
paper=\$(count night '#040404' 250 \$((WIDTH - 250)))
[ "\$paper" -gt 100000 ] || fail "only \$paper pixels of near-black paper"
# Light text on it: the title's glyphs are white now.
[ "\$(count night '#FFFFFF' 250 \$((WIDTH - 250)))" -gt 200 ] || fail "no light text"
# The thumbnail, redrawn by the workers, is dark too (tinted, as the selected row).
[ "\$(dark plain 0 240)" -lt 500 ] || fail "a dark sidebar before Ctrl+I: \$(dark plain 0 240)"
thumb=\$(dark night 0 240)
[ "\$thumb" -gt 3000 ] || fail "only \$thumb pixels of dark paper in the sidebar"

xdotool key --window "\$win" ctrl+i
shot again
big "\$(block again $red $green $blue)" || fail "the plain page did not come back"
[ "\$(count again '#040404' 0 \$WIDTH)" -lt 2000 ] || fail "dark paper left after the second Ctrl+I"
exit 0
SCRIPT
chmod +x "$work/check.sh"

if (cd "$work/home" && HOME="$work/home" CHECK_WINDOW="$work/check.sh" \
    bash "$here/tools/xvfb.sh" "-screen 0 1280x900x24" \
    bash "$here/tools/open_and_close.sh" "$work/wm_close" "ToviraPDF - night.pdf" "$exe" night.pdf) >"$work/log" 2>&1; then
  echo "ok   ctrl_i_inverts_pages_and_thumbnails_and_back"
  echo "1 passed, 0 failed"
else
  echo "FAIL ctrl_i_inverts_pages_and_thumbnails_and_back"; sed 's/^/     /' "$work/log"
  echo "0 passed, 1 failed"
  exit 1
fi

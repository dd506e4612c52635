#!/usr/bin/env bash
# Ctrl+I in the real program under a real X server: the page and its
# thumbnail turn dark with light text, the red block stays red (lighter), and
# a second Ctrl+I brings the plain page back. Checked on screenshots.
set -euo pipefail
exe=$(realpath -- "$1")
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool cc python3 import convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -o "$work/wm_close" "$here/tools/wm_close.c" -lX11
mkdir -p "$work/home"

# One page: black text and a pure red square, 100 pt wide.
python3 - "$work/home/night.pdf" <<'PY'
import sys
stream = b"1 0 0 rg 72 450 100 100 re f 0 g BT /F1 36 Tf 72 650 Td (Reading at night) Tj ET"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
out = b"%PDF-1.4\n"
offs = []
for i, o in enumerate(objs, 1):
    offs.append(len(out))
    out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for o in offs:
    out += b"%010d 00000 n \n" % o
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(sys.argv[1], "wb").write(out)
PY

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
big "\$(block plain 255 0 0)" || fail "no red block on the plain page: \$(block plain 255 0 0)"
# (Glyph edges have a few pixels of any grey.)
[ "\$(count plain '#040404' 250 \$((WIDTH - 250)))" -lt 2000 ] || fail "dark paper before Ctrl+I"

xdotool key --window "\$win" ctrl+i
shot night
# The red block, lighter: luma inverted, hue kept.
big "\$(block night 255 107 107)" || fail "no light red block after Ctrl+I: \$(block night 255 107 107)"
big "\$(block night 255 0 0)" && fail "the plain red block is still shown"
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
big "\$(block again 255 0 0)" || fail "the plain page did not come back: \$(block again 255 0 0)"
[ "\$(count again '#040404' 0 \$WIDTH)" -lt 2000 ] || fail "dark paper left after the second Ctrl+I"
exit 0
SCRIPT
chmod +x "$work/check.sh"

if (cd "$work/home" && HOME="$work/home" CHECK_WINDOW="$work/check.sh" \
    xvfb-run -a -s "-screen 0 1280x900x24" \
    bash "$here/tools/open_and_close.sh" "$work/wm_close" "ToviraPDF - night.pdf" "$exe" night.pdf) >"$work/log" 2>&1; then
  echo "ok   ctrl_i_inverts_pages_and_thumbnails_and_back"
  echo "1 passed, 0 failed"
else
  echo "FAIL ctrl_i_inverts_pages_and_thumbnails_and_back"; sed 's/^/     /' "$work/log"
  echo "0 passed, 1 failed"
  exit 1
fi

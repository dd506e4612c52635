#!/usr/bin/env bash
# The outline and going back in the real program under a real X server, on a
# 2,000-page file with a three-level outline of 5,000 entries: F9 shows the
# pane, an entry jumps to its section, a link on that page jumps to the last
# page, Alt+Left comes back and the mouse's side buttons go forward and back.
# Which page is on screen is read from its coloured square in screenshots.
set -euo pipefail
exe=$(realpath -- "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tools/prepare.sh" xdotool python3 convert import
read -r _ last < <(python3 "$here/tools/outline_pdf.py" "$work/home/large.pdf" 2000 5000)
# Page 1 marks Section 1.1 (its last entry); two rows below it, Section 1.3 opens page 5.
section=5

cat >"$work/check.sh" <<SCRIPT
#!/usr/bin/env bash
set -u
win=\$1
eval "\$(xdotool getwindowgeometry --shell "\$win")"
# Screenshots until the shot shows what is awaited (CONDITION ARGS... SHOT), for
# at most 20 s: a loaded machine may take longer than any fixed pause.
shot_until() { # shot_until NAME CONDITION ARGS...
  local name=\$1 end=\$((SECONDS + 20)); shift
  s="$work/shot-\$name.png"
  while sleep 0.4; do
    import -window root "\$s"
    "\$@" "\$s" && return 0
    [ \$SECONDS -lt \$end ] || return 1
  done
}
# "W H X Y" of the pixels of a colour right of the sidebar's thumbnails; empty when none.
box() {
  convert "\$1" -crop +245+0 +repage -fuzz 0.5% -fill black +opaque "rgb(\$2,\$3,\$4)" -fill white -opaque "rgb(\$2,\$3,\$4)" \
    -trim -format "%w %h %X %Y" info: 2>/dev/null | tr -d '+'
  echo
}
shows() { # shows SHOT PAGE: that page's square is on screen
  read -r w h _ _ < <(box "\$1" \$(colour_of \$2)) || true
  [ "\${w:-0}" -ge 40 ] && [ "\${h:-0}" -ge 40 ]
}
showing() { shows "\$2" "\$1"; } # showing PAGE SHOT
# showing_only PAGE GONE SHOT: PAGE on screen and GONE no longer
showing_only() { shows "\$3" "\$1" && ! shows "\$3" "\$2"; }
# pane_open SHOT: page 1 shown, moved right by a pane beside the sidebar
pane_open() {
  shows "\$1" 1 || return 1
  read -r _ _ x_after _ < <(box "\$1" \$(colour_of 1))
  [ \$((x_after - x_before)) -ge 60 ]
}
marked_entry() { read -r w h x y < <(box "\$1" 0 122 255); [ "\${w:-0}" -ge 40 ]; }
colour_of() { python3 "$here/tools/outline_pdf.py" --colour "\$1"; }
fail() { echo "\$1"; exit 1; }

# A click on the page's text area gives the window the keyboard (no window manager runs).
xdotool mousemove \$((X + WIDTH * 2 / 3)) \$((Y + HEIGHT * 2 / 3)) click 1
shot_until start showing 1 || fail "page 1 not shown at start"
read -r _ _ x_before _ < <(box "\$s" \$(colour_of 1))
xdotool key F9
shot_until pane pane_open || fail "F9 did not open a pane beside the sidebar (square at \$x_before, then \${x_after:-none})"
# The marked entry of page 1 is the first chapter, in the accent colour.
shot_until marked marked_entry || fail "no marked entry in the pane"
xdotool mousemove \$((245 + x + w / 2)) \$((y + h / 2)) click 1
sleep 0.5
xdotool key Down Down Return
shot_until section showing $section || fail "the section's page $section is not shown"
read -r w h x y < <(box "\$s" \$(colour_of $section))
xdotool mousemove \$((245 + x + w / 2)) \$((y + h / 2)) click 1
shot_until link showing_only $last $section || fail "the link did not lead to page $last alone"
xdotool key alt+Left
shot_until back showing_only $section $last || fail "Alt+Left did not come back to page $section alone"
xdotool mousemove \$((X + WIDTH / 2)) \$((Y + HEIGHT / 2)) click 9
shot_until forward showing $last || fail "the Forward button did not go to page $last"
xdotool click 8
shot_until back-button showing $section || fail "the Back button did not come back to page $section"
exit 0
SCRIPT
chmod +x "$work/check.sh"

# KEEP_SHOTS=DIR keeps the screenshots there.
keep() { if [ -n "${KEEP_SHOTS:-}" ]; then cp "$work"/shot-*.png "$KEEP_SHOTS"/ 2>/dev/null || true; fi; }
if (cd "$work/home" && HOME="$work/home" CHECK_WINDOW="$work/check.sh" \
    bash "$here/tools/xvfb.sh" "-screen 0 1400x1000x24" \
    bash "$here/tools/open_and_close.sh" "$work/wm_close" "ToviraPDF - large.pdf" "$exe" large.pdf) >"$work/log" 2>&1; then
  keep
  echo "ok   outline_jump_link_and_back"
  echo "1 passed, 0 failed"
else
  keep
  echo "FAIL outline_jump_link_and_back"; sed 's/^/     /' "$work/log"
  echo "0 passed, 1 failed"
  exit 1
fi

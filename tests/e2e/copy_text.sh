#!/usr/bin/env bash
# Copies a page's text in the real program under a real X server and reads it
# back as another program pasting it would: from the clipboard and from the
# primary selection.
set -euo pipefail
exe=$(realpath -- "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tools/prepare.sh" xdotool python3
cc -o "$work/read_selection" "$here/tools/read_selection.c" -lX11
text="Copied from ToviraPDF exactly"
python3 "$here/tools/one_page_pdf.py" "$work/home/copy.pdf" "$text"

# Run inside the X server with the window id: click the page, select the
# page's text, copy it, and read both selections from outside the program.
cat >"$work/copy_and_read.sh" <<SCRIPT
#!/usr/bin/env bash
set -u
win=\$1
eval "\$(xdotool getwindowgeometry --shell "\$win")"
xdotool mousemove \$((X + WIDTH * 2 / 3)) \$((Y + HEIGHT / 2)) click 1
sleep 0.3
xdotool key --window "\$win" ctrl+a
sleep 0.3
primary=\$("$work/read_selection" PRIMARY) || { echo "no primary selection"; exit 1; }
xdotool key --window "\$win" ctrl+c
sleep 0.3
clipboard=\$("$work/read_selection" CLIPBOARD) || { echo "nothing on the clipboard"; exit 1; }
[ "\$clipboard" = "$text" ] || { echo "clipboard holds \"\$clipboard\""; exit 1; }
[ "\$primary" = "$text" ] || { echo "primary selection holds \"\$primary\""; exit 1; }
SCRIPT
chmod +x "$work/copy_and_read.sh"

if (cd "$work/home" && HOME="$work/home" CHECK_WINDOW="$work/copy_and_read.sh" \
    bash "$here/tools/xvfb.sh" "-screen 0 1400x1000x24" \
    bash "$here/tools/open_and_close.sh" "$work/wm_close" "ToviraPDF - copy.pdf" "$exe" copy.pdf) >"$work/log" 2>&1; then
  echo "ok   page_text_pasted_exactly"
  echo "1 passed, 0 failed"
else
  echo "FAIL page_text_pasted_exactly"; sed 's/^/     /' "$work/log"
  echo "0 passed, 1 failed"
  exit 1
fi

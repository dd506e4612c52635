#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks every installed file and
# validates the desktop entry and metainfo, then starts the installed copy
# under a real X server, from another folder, on a PDF.
set -euo pipefail
exe=$(realpath -- "$1")
build=$(realpath -- "$2")
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool xprop cc identify desktop-file-validate appstreamcli update-desktop-database; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
id=${TOVIRA_APP_ID:?set by the test registration}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

failures=0
passed=0
pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
check() { local name=$1; shift; if "$@" >"$work/check.log" 2>&1; then pass "$name"; else fail "$name"; sed 's/^/     /' "$work/check.log"; fi; }

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"; echo "0 passed, 1 failed"; exit 1
fi

expected=(
  bin/tovirapdf
  share/tovirapdf/assets/ToviraPDF.ico
  share/tovirapdf/assets/ToviraPDF_icon_256.png
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
)
for s in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${s}x${s}/apps/$id.png"); done
missing_files() {
  local f bad=0
  for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || { echo "missing $f"; bad=1; }; done
  [ -x "$prefix/bin/tovirapdf" ] && [ ! -L "$prefix/bin/tovirapdf" ] || { echo "bin/tovirapdf is no executable file"; bad=1; }
  return $bad
}
check every_file_installed missing_files

icon_sizes() {
  local s got bad=0
  for s in 16 32 48 64 128 256; do
    got=$(identify -format '%m %wx%h' "$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png")
    [ "$got" = "PNG ${s}x${s}" ] || { echo "${s}x${s} icon is $got"; bad=1; }
  done
  return $bad
}
check icons_have_their_sizes icon_sizes

desktop_entry() {
  local f="$prefix/share/applications/$id.desktop" key
  desktop-file-validate "$f" || return 1
  for key in 'MimeType=application/pdf;' 'Exec=tovirapdf %f' 'Categories=Office;Viewer;' "Icon=$id"; do
    grep -qxF "$key" "$f" || { echo "no line $key"; return 1; }
  done
  # What a mime lookup reads: the entry must be listed as a handler of PDF files.
  update-desktop-database "$prefix/share/applications" &&
    grep -qxF "application/pdf=$id.desktop;" "$prefix/share/applications/mimeinfo.cache"
}
check desktop_entry_validates_and_handles_pdf desktop_entry

metainfo() {
  local f="$prefix/share/metainfo/$id.metainfo.xml"
  appstreamcli validate --no-net "$f" || return 1
  grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$f" &&
    grep -qF "<release version=\"${TOVIRA_VERSION:?}\"" "$f"
}
check metainfo_validates metainfo

# The installed copy, started from another folder, opens a PDF and finds its
# own assets: the window icon comes from share/tovirapdf/assets.
mkdir -p "$work/home" "$work/elsewhere"
python3 - "$work/elsewhere/installed.pdf" <<'PY'
import sys
stream = b"BT /F1 24 Tf 72 700 Td (Installed) Tj ET"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length " + str(len(stream)).encode() + b" >>\nstream\n" + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
out = b"%PDF-1.4\n"
offs = []
for i, o in enumerate(objs, 1):
    offs.append(len(out))
    out += str(i).encode() + b" 0 obj\n" + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 " + str(len(objs) + 1).encode() + b"\n0000000000 65535 f \n"
for o in offs:
    out += b"%010d 00000 n \n" % o
out += b"trailer\n<< /Size " + str(len(objs) + 1).encode() + b" /Root 1 0 R >>\nstartxref\n" + str(x).encode() + b"\n%%EOF\n"
open(sys.argv[1], "wb").write(out)
PY
cc -o "$work/wm_close" "$here/tools/wm_close.c" -lX11
started() {
  cd "$work/elsewhere" && HOME="$work/home" xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
    exe=$1; closer=$2
    "$exe" installed.pdf &
    pid=$!
    win=$(timeout 20 xdotool search --sync --name "^ToviraPDF - installed.pdf\$" | head -n 1) || true
    if [ -z "$win" ]; then echo "window not found"; kill $pid; wait $pid; exit 3; fi
    sleep 0.5
    icon=$(xprop -id "$win" _NET_WM_ICON | head -c 200)
    case "$icon" in *"_NET_WM_ICON(CARDINAL) = "*) ;; *) echo "no window icon: $icon"; kill $pid; wait $pid; exit 4;; esac
    "$closer" "$win"
    set +e
    timeout 10 tail --pid=$pid -f /dev/null
    wait $pid
    code=$?
    echo "exit code $code"
    exit $code
  ' _ "$prefix/bin/tovirapdf" "$work/wm_close"
}
check installed_copy_opens_a_pdf_with_its_icon started

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Starts the real program in a real X server with command-line arguments,
# finds its window by title, closes it like a window manager would and checks
# the exit code.
set -euo pipefail
exe=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool cc; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -o "$work/wm_close" "$here/tools/wm_close.c" -lX11
mkdir -p "$work/home"
python3 - "$work/home" <<'PY'
import sys, zlib
# A minimal one-page PDF; written here so this script needs nothing else.
home = sys.argv[1]
def pdf(text):
    stream = b"BT /F1 24 Tf 72 700 Td (" + text.encode() + b") Tj ET"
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
    return out
open(home + "/REPORT.PDF", "wb").write(pdf("Report"))
open(home + "/second.pdf", "wb").write(pdf("Second"))
open(home + "/notes.txt", "w").write("not a pdf")
PY

failures=0
# run_case NAME EXPECTED_TITLE ARGS...
run_case() {
  local name=$1 title=$2; shift 2
  local log="$work/$name.log"
  HOME="$work/home" xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
    exe=$1; title=$2; closer=$3; shift 3
    "$exe" "$@" &
    pid=$!
    win=$(timeout 20 xdotool search --sync --name "^${title}\$" | head -n 1) || true
    if [ -z "$win" ]; then echo "window \"$title\" not found"; kill $pid; wait $pid; exit 3; fi
    sleep 0.5
    "$closer" "$win"
    set +e
    timeout 10 tail --pid=$pid -f /dev/null
    wait $pid
    code=$?
    echo "exit code $code"
    exit $code
  ' _ "$exe" "$title" "$work/wm_close" "$@" >"$log" 2>&1 && rc=0 || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name (rc $rc)"; sed 's/^/     /' "$log"; failures=$((failures + 1))
  fi
}

run_case bare_capital_name "ToviraPDF - REPORT.PDF" REPORT.PDF
run_case text_argument_ignored "ToviraPDF" notes.txt
run_case only_first_pdf_opened "ToviraPDF - second.pdf" second.pdf REPORT.PDF
run_case no_arguments "ToviraPDF"

echo "$((4 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Starts the real program in a real X server with command-line arguments,
# finds its window by title, closes it like a window manager would and checks
# the exit code; then the command-line cases that need no window.
set -euo pipefail
exe=$(realpath -- "$1")
build=$(realpath -- "$2")
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool cc; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -o "$work/wm_close" "$here/tools/wm_close.c" -lX11
mkdir -p "$work/home" "$work/docs"
python3 - "$work/home" "$work/docs" <<'PY'
import sys, zlib
# A minimal one-page PDF; written here so this script needs nothing else.
home, docs = sys.argv[1], sys.argv[2]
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
# The same name in the home folder and in the folder the program starts from.
open(home + "/both.pdf", "wb").write(pdf("Home copy"))
open(docs + "/both.pdf", "wb").write(pdf("Docs copy"))
open(docs + "/with space.pdf", "wb").write(pdf("Spaced"))
PY

failures=0
passed=0
pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

# run_case NAME EXPECTED_TITLE ARGS...; runs $PROGRAM (default: the program)
# in $START_DIR (default: here).
# With $EXPECT_OPENED set, the newest recent file must be that path, which
# tells apart two files of the same name.
run_case() {
  local name=$1 title=$2; shift 2
  local log="$work/$name.log"
  (cd "${START_DIR:-.}" && HOME="$work/home" xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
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
  ' _ "${PROGRAM:-$exe}" "$title" "$work/wm_close" "$@") >"$log" 2>&1 && rc=0 || rc=$?
  if [ "$rc" -eq 0 ] && [ -n "${EXPECT_OPENED:-}" ]; then
    opened=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0])' \
      "$work/home/.tovira_pdf_viewer/recent_files.json" 2>&1) || true
    if [ "$opened" != "$EXPECT_OPENED" ]; then
      echo "opened \"$opened\", expected \"$EXPECT_OPENED\"" >>"$log"; rc=4
    fi
  fi
  if [ "$rc" -eq 0 ]; then
    pass "$name"
  else
    fail "$name (rc $rc)"; sed 's/^/     /' "$log"
  fi
}

run_case bare_capital_name "ToviraPDF - REPORT.PDF" REPORT.PDF
run_case text_argument_ignored "ToviraPDF" notes.txt
run_case only_first_pdf_opened "ToviraPDF - second.pdf" second.pdf REPORT.PDF
run_case no_arguments "ToviraPDF"

# Relative names: the starting folder first, the home folder when the file is not there.
START_DIR="$work/docs" EXPECT_OPENED="$work/docs/both.pdf" \
  run_case relative_name_from_start_folder "ToviraPDF - both.pdf" both.pdf
START_DIR="$work/docs" EXPECT_OPENED="$work/home/REPORT.PDF" \
  run_case relative_name_missing_there_falls_back_to_home "ToviraPDF - REPORT.PDF" REPORT.PDF
START_DIR="$work/home" EXPECT_OPENED="$work/docs/both.pdf" \
  run_case relative_path_with_dot_dot "ToviraPDF - both.pdf" ../docs/./both.pdf
EXPECT_OPENED="$work/docs/with space.pdf" \
  run_case file_uri_with_encoded_space "ToviraPDF - with space.pdf" "file://$work/docs/with%20space.pdf"
EXPECT_OPENED="$work/docs/both.pdf" \
  run_case file_uri_on_localhost "ToviraPDF - both.pdf" "file://localhost$work/docs/both.pdf"

# run.sh from another folder passes the name on as typed there.
src=${TOVIRA_SOURCE_DIR:-$here/../..}
START_DIR="$work/docs" EXPECT_OPENED="$work/docs/both.pdf" TOVIRA_BUILD_DIR="$build" PROGRAM="$src/scripts/run.sh" \
  run_case run_script_from_another_folder "ToviraPDF - both.pdf" both.pdf

# --help and --version answer on stdout and exit 0 without a display: the
# xcb platform would fail to start if a window were attempted.
check_text_option() {
  local name=$1 option=$2 expected_first_line=$3 out rc
  out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$exe" "$option" \
    2>"$work/$name.err") && rc=0 || rc=$?
  if [ "$rc" -eq 0 ] && [ "$(head -n 1 <<<"$out")" = "$expected_first_line" ] && [ ! -s "$work/$name.err" ] &&
     { [ "$option" != --help ] || grep -q -- '--version' <<<"$out"; }; then
    pass "$name"
  else
    fail "$name (rc $rc)"; sed 's/^/     stdout: /' <<<"$out"; sed 's/^/     stderr: /' "$work/$name.err"
  fi
}
check_text_option version_option --version "ToviraPDF ${TOVIRA_VERSION:?set by the test registration}"
check_text_option help_option --help "Usage: tovirapdf [FILE.pdf]"
check_text_option short_help_option -h "Usage: tovirapdf [FILE.pdf]"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Starts the real program in a real X server with command-line arguments,
# finds its window by title, closes it like a window manager would and checks
# the exit code; then the command-line cases that need no window.
set -euo pipefail
exe=$(realpath -- "$1")
build=$(realpath -- "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tools/prepare.sh" xdotool
mkdir -p "$work/docs"
# The same name both.pdf in the home folder and in the folder the program starts from.
python3 "$here/tools/one_page_pdf.py" "$work/home/REPORT.PDF" Report "$work/home/second.pdf" Second \
  "$work/home/both.pdf" "Home copy" "$work/docs/both.pdf" "Docs copy" "$work/docs/with space.pdf" Spaced
echo "not a pdf" >"$work/home/notes.txt"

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
  (cd "${START_DIR:-.}" && HOME="$work/home" bash "$here/tools/xvfb.sh" "-screen 0 1400x1000x24" \
    bash "$here/tools/open_and_close.sh" "$work/wm_close" "$title" "${PROGRAM:-$exe}" "$@") >"$log" 2>&1 && rc=0 || rc=$?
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

# A mistyped option is an error on stderr with exit code 2, again without a display.
check_unknown_option() {
  local name=$1 out rc; shift
  out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$exe" "$@" \
    2>"$work/$name.err") && rc=0 || rc=$?
  local bad=${*: -1}
  if [ "$rc" -eq 2 ] && [ -z "$out" ] &&
     [ "$(head -n 1 "$work/$name.err")" = "tovirapdf: unknown option '$bad'" ] &&
     grep -q -- "--help" "$work/$name.err"; then
    pass "$name"
  else
    fail "$name (rc $rc)"; sed 's/^/     stdout: /' <<<"$out"; sed 's/^/     stderr: /' "$work/$name.err"
  fi
}
check_unknown_option unknown_long_option --bogus
check_unknown_option unknown_option_after_the_document REPORT.PDF -x

# The toolkit's own options are still taken (here by the X server's run).
run_case toolkit_option_still_taken "ToviraPDF - REPORT.PDF" -style fusion REPORT.PDF

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks every installed file and
# validates the desktop entry and metainfo, then starts the installed copy
# under a real X server, from another folder, on a PDF.
set -euo pipefail
exe=$(realpath -- "$1")
build=$(realpath -- "$2")
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb mkfifo xdotool xprop cc identify desktop-file-validate appstreamcli gio; do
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
  grep -qxF "application/pdf=$id.desktop;" "$prefix/share/applications/mimeinfo.cache" ||
    { echo "the install wrote no mimeinfo.cache listing the entry"; return 1; }
}
check desktop_entry_validates_and_handles_pdf desktop_entry

# What a desktop asks: the installed entry is offered for PDF files, with
# nothing but the prefix's share folder to look in.
offered_for_pdf() {
  mkdir -p "$work/xdg-home" "$work/xdg-config"
  local out
  # The entry's TryExec hides it unless the prefix's bin is on PATH, as a user's would be.
  out=$(env -i PATH="$prefix/bin:$PATH" HOME="$work/xdg-home" XDG_DATA_HOME="$work/xdg-home" \
    XDG_CONFIG_HOME="$work/xdg-config" XDG_CONFIG_DIRS="$work/xdg-config" \
    XDG_DATA_DIRS="$prefix/share" gio mime application/pdf 2>&1)
  echo "$out"
  sed -n '/^Registered applications:/,/^$/p' <<<"$out" | grep -qxF "	$id.desktop"
}
check offered_for_pdf_once_installed offered_for_pdf

# The icons' cache, so the new icon shows without a restart of the desktop.
check hicolor_icon_cache_written test -s "$prefix/share/icons/hicolor/icon-theme.cache"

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
python3 "$here/tools/one_page_pdf.py" "$work/elsewhere/installed.pdf" Installed
cc -o "$work/wm_close" "$here/tools/wm_close.c" -lX11
started() (
  cd "$work/elsewhere" &&
    HOME="$work/home" CHECK_WINDOW="$here/tools/has_window_icon.sh" bash "$here/tools/xvfb.sh" "-screen 0 1400x1000x24" \
    bash "$here/tools/open_and_close.sh" "$work/wm_close" "ToviraPDF - installed.pdf" "$prefix/bin/tovirapdf" installed.pdf
)
check installed_copy_opens_a_pdf_with_its_icon started

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]

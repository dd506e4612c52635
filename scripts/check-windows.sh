#!/usr/bin/env bash
# Builds the Win32 registration layer with the mingw-w64 cross compiler and runs its test under wine,
# in a throw-away wine prefix that is removed afterwards (never the user's own).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

summary() { echo "check-windows: $*"; }

missing() {
    # The test command installs both tools first, so a missing one is a failure, never a skip.
    summary "FAIL ($1 is missing; scripts/install-deps.sh installs it)"
    exit 1
}

cxx=$(command -v x86_64-w64-mingw32-g++ || true)
[ -n "$cxx" ] || missing "x86_64-w64-mingw32-g++ (package g++-mingw-w64-x86-64)"
wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; fi
[ -n "$wine" ] || missing "wine64 (package wine64)"
wineserver=$(command -v wineserver || true)
if [ -z "$wineserver" ] && [ -x /usr/lib/wine/wineserver ]; then wineserver=/usr/lib/wine/wineserver; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tovira-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
cleanup() {
    if [ -n "$wineserver" ] && [ -d "$WINEPREFIX" ]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Statically linked, so wine needs no DLL of the compiler's.
exe_dir="Tovira Test"
exe_name="tovira registration test.exe"
build="$work/build"
mkdir -p "$build"
echo "=== windows: cross-compiling the registration layer"
"$cxx" -std=c++20 -municode -O2 -Wall -Wextra -D_WIN32_WINNT=0x0601 -I "$root/src" \
    "$root/src/platform/registration.cpp" "$root/src/platform/native_shell.cpp" \
    "$root"/src/platform/win32/*.cpp "$root"/tests/win32/*.cpp \
    -static -static-libgcc -static-libstdc++ -ladvapi32 -lshell32 \
    -o "$build/test.exe"

# A fresh prefix, quiet and headless: no mono or gecko installers, no menu entries, no windows.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
export HOME="$work"
unset DISPLAY WAYLAND_DISPLAY
echo "=== windows: creating a wine prefix in $WINEPREFIX"
if ! timeout 300 "$wine" wineboot -i >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log"
    summary "FAIL (wine could not create its prefix)"
    exit 1
fi

# The path has blanks, so the quoting of the open command and the icon is exercised for real.
mkdir -p "$WINEPREFIX/drive_c/$exe_dir"
cp "$build/test.exe" "$WINEPREFIX/drive_c/$exe_dir/$exe_name"
win_path="C:\\$exe_dir\\$exe_name"
echo "=== windows: running $win_path under wine"
set +e
timeout 300 "$wine" "$win_path" "$win_path"
rc=$?
set -e
if [ $rc -eq 0 ]; then
    summary "PASS"
else
    summary "FAIL (the test program exited with $rc)"
fi
exit $rc

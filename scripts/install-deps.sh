#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Packages already present are skipped; nothing else on the machine is touched.
# --build-only: only what building needs; --bench-peers: also the viewer the
# screen benchmarks compare with.
set -euo pipefail

BUILD_PKGS=(cmake g++ pkg-config qt6-base-dev libmupdf-dev
  libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev zlib1g-dev
  libfreetype-dev libharfbuzz-dev libbrotli-dev libpng-dev)
TEST_PKGS=(xvfb xauth xdotool imagemagick libbenchmark-dev mupdf-tools
  cups printer-driver-cups-pdf g++-mingw-w64-x86-64 wine64 fonts-dejavu-core
  python3 libx11-dev x11-utils desktop-file-utils libglib2.0-bin gtk-update-icon-cache appstream clang-14 libclang-rt-14-dev valgrind)

# Another viewer that the screen benchmarks compare with in the same run; never needed by the tests.
PEER_PKGS=(zathura zathura-pdf-poppler)

want=("${BUILD_PKGS[@]}")
if [ "${1:-}" != "--build-only" ]; then
  want+=("${TEST_PKGS[@]}")
fi
if [ "${1:-}" = "--bench-peers" ]; then
  want+=("${PEER_PKGS[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages already installed."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Dorv need.
# Uses sudo when not root; packages already installed are skipped.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libproj-dev proj-bin proj-data
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation socat xvfb xauth locales iproute2
  libxml2-utils gdal-bin gdb
  clang libclang-rt-14-dev llvm-14 libtsan2
  libpoppler-qt6-dev poppler-utils libreoffice-writer-nogui
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages are installed."
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the content tools need.
# Idempotent: the package index is refreshed only when something is missing.
set -euo pipefail

packages=(
  build-essential clang lld cmake ninja-build pkg-config git clang-format-14
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
  libopenal-dev libopenal1
  libluajit-5.1-dev
  libtinyxml-dev
  libprotobuf-dev protobuf-compiler
  libpng-dev libjpeg-dev zlib1g-dev libopenjp2-7-dev
  libogg-dev libvorbis-dev
  libsqlite3-dev
  libcurl4-openssl-dev
  libboost-dev
  libfreetype-dev fonts-dejavu-core librsvg2-bin sox libsox-fmt-all
  fonts-ebgaramond
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps libx11-dev
  python3 openssl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "error: packages are missing (${missing[*]}) and this user cannot install them; run as root or install them by hand." >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get update -qq >/dev/null; then
  echo "error: apt-get update failed; cannot install ${missing[*]}" >&2
  exit 1
fi
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "error: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Kestrune needs.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev libsdl2-dev libepoxy-dev libglm-dev libopenal-dev
  libboost-dev nlohmann-json3-dev libstb-dev libcli11-dev
  libspdlog-dev libfmt-dev libhiredis-dev libsystemd-dev redis-server python3-yaml
  fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libegl1 libgl1 mesa-utils xdotool
  dpkg-dev file lintian desktop-file-utils appstream
  iproute2 nftables vde2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package that building, testing and playing Tollbrook needs.
# Safe to run again: packages already present are left alone and no update is fetched.
set -euo pipefail

PACKAGES=(
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
  libsdl2-dev libsdl2-mixer-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 libgl-dev libegl-dev libgles-dev
  libstb-dev libimgui-dev libglm-dev libbullet-dev librecast-dev libfreetype-dev fonts-dejavu-core
  clang-format nlohmann-json3-dev libcli11-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"

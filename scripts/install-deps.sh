#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: a
# package already present is left alone, so a second run does nothing. As
# root it installs through apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  libsqlite3-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libicu-dev
  fontconfig fonts-dejavu-core fonts-liberation
  python3 python3-dev pybind11-dev python3-pytest
  clang libclang-rt-14-dev clang-format
  dovecot-core dovecot-pop3d opensmtpd
  libxcb1-dev libxcb-shm0-dev libxcb-shape0-dev libxcb-randr0-dev libxcb-xkb-dev libxcb-xfixes0-dev
  libxcb-icccm4-dev libxcb-ewmh-dev libxcb-keysyms1-dev libxcb-image0-dev libxcb-xtest0-dev
  libxkbcommon-dev libxkbcommon-x11-dev
  xvfb openbox dbus-daemon xdotool x11-apps x11-utils x11-xserver-utils
  libsystemd-dev trayer haskell-status-notifier-item-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing, so a
# second run costs nothing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-httpserver-dev qt6-websockets-dev libgl-dev qt6-translations-l10n
  libsqlite3-dev libxlsxwriter-dev zlib1g-dev firebird-dev libfbclient2 libhttp-parser-dev
  firebird3.0-server-core firebird3.0-utils libqt6sql6-ibase
  libgtest-dev libgmock-dev
  fonts-liberation poppler-utils python3 python3-openpyxl xvfb xauth
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Instalando: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

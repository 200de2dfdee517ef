#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need (skips the install when present).
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6sql6-sqlite
      libqt6sql6-psql libgl-dev libsqlite3-dev libsodium-dev libcurl4-openssl-dev libkainjow-mustache-dev libxlsxwriter-dev
      libzip-dev
      libicu-dev
      qt6-translations-l10n fonts-wqy-microhei xdg-utils)
pkgs+=(qt6-svg-dev) # analysis charts exported as SVG
if [ "${1:-}" = "--tests" ]; then
  pkgs+=(postgresql python3-aiosmtpd poppler-utils sqlite3 xvfb xauth unzip)
  pkgs+=(python3-cryptography) # the mail tests' throwaway CA
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

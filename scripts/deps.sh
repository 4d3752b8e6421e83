#!/bin/bash
# Installs the Debian packages the build, the program and the tests need (no-op when present).
set -euo pipefail
PKGS=(cmake g++ make pkgconf ccache qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
      libfreexl-dev libsqlite3-dev libminizip-dev libxlsxwriter-dev libsodium-dev fonts-wqy-microhei qt6-translations-l10n
      poppler-utils clang-format python3 python3-xlrd python3-xlwt python3-openpyxl unicode-data postgresql-15 unzip "$@")
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "== apt-get install ${missing[*]}"
    SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq || echo "warning: apt-get update failed, trying with the old lists"
    $SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null
fi

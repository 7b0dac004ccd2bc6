#!/usr/bin/env bash
# Installs what building and testing Velmo-PC needs on Debian, if missing.
set -euo pipefail
need=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libgtest-dev libgmock-dev
      libbenchmark-dev xvfb xauth poppler-utils fonts-dejavu-core clang clang-format
      libclang-rt-dev dpkg-dev file desktop-file-utils python3 shared-mime-info
      libglib2.0-bin man-db appstream lintian)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

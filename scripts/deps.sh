#!/usr/bin/env bash
# Installs the Debian packages named, by default what building and testing
# Velmo-PC needs, if missing.
set -euo pipefail
need=("$@")
if ((${#need[@]} == 0)); then
  need=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libgtest-dev libgmock-dev
        libbenchmark-dev libharfbuzz-dev libdeflate-dev xvfb xauth xclip poppler-utils
        fonts-dejavu-core fonts-urw-base35 clang clang-format libclang-rt-dev dpkg-dev file
        desktop-file-utils python3 shared-mime-info libglib2.0-bin man-db appstream lintian)
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

# apt-get runs as root: directly, or through sudo, which would drop
# DEBIAN_FRONTEND unless it is handed on.
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env)
elif command -v sudo > /dev/null; then
  as_root=(sudo env)
else
  echo "Installing needs root or sudo; missing Debian packages: ${missing[*]}" >&2
  exit 1
fi
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages named, if missing. Without names: what
# building and testing Velmo-PC needs; --windows: what the Windows tests
# need (scripts/test-windows.sh); --all: both, so that scripts/test.sh names
# everything it will need at once.
set -euo pipefail
native=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libgtest-dev
        libgmock-dev libbenchmark-dev libharfbuzz-dev libdeflate-dev libfontconfig-dev pkg-config xvfb xauth xclip xdotool
        poppler-utils fonts-dejavu-core clang clang-format libclang-rt-dev dpkg-dev file
        desktop-file-utils python3 shared-mime-info libglib2.0-bin man-db appstream lintian
        dbus-daemon dbus-bin at-spi2-core python3-pyatspi fonts-urw-base35 qpdf ghostscript)
cross=(g++-mingw-w64-x86-64 googletest wine wine64)
case "${1-}" in
  "") need=("${native[@]}") ;;
  --windows) need=(cmake make "${cross[@]}") ;;
  --all) need=("${native[@]}" "${cross[@]}") ;;
  *) need=("$@") ;;
esac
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
  echo "Installing needs root or sudo; missing Debian packages: ${missing[*]}" \
    "(as root: apt-get install --no-install-recommends ${missing[*]})" >&2
  exit 1
fi
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "${missing[@]}"

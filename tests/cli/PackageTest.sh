#!/usr/bin/env bash
# Installs the build into a scratch root, then builds the Debian package, and
# checks that both hold what a desktop needs.
# Arguments: the build folder, the version, 1 when the editor is built.
set -euo pipefail
build=$1 version=$2 editor=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

files=(bin/velmo share/applications/velmo-pc.desktop
       share/icons/hicolor/scalable/apps/velmo-pc.svg share/icons/hicolor/48x48/apps/velmo-pc.png
       share/doc/velmo-pc/README.md)
[ "$editor" = 1 ] && files+=(bin/Velmo_PC)

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr > "$scratch/install.log" ||
  { cat "$scratch/install.log"; fail "cmake --install"; }
usr=$scratch/root/usr
for f in "${files[@]}"; do
  [ -f "$usr/$f" ] || fail "not installed: $f"
done
[ -x "$usr/bin/velmo" ] || fail "velmo is not executable"
[ "$editor" != 1 ] || [ -x "$usr/bin/Velmo_PC" ] || fail "Velmo_PC is not executable"
[ "$("$usr/bin/velmo" --version)" = "Velmo-PC $version" ] || fail "installed velmo --version"

entry=$usr/share/applications/velmo-pc.desktop
grep -qx 'Exec=Velmo_PC' "$entry" || fail "desktop entry does not start Velmo_PC"
grep -qx 'Icon=velmo-pc' "$entry" || fail "desktop entry names another icon"
grep -Eq '^Categories=(.*;)?Office;' "$entry" || fail "desktop entry is not in Office"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$entry" || fail "desktop entry does not validate"
fi
file "$usr/share/icons/hicolor/48x48/apps/velmo-pc.png" | grep -q 'PNG image data, 48 x 48' ||
  fail "48x48 icon is no 48-pixel PNG"
grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/velmo-pc.svg" || fail "scalable icon is no SVG"

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg") \
  > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
debs=("$scratch"/pkg/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = velmo-pc ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
dpkg-deb -c "$deb" | awk '{print $NF}' > "$scratch/contents"
for f in "${files[@]}"; do
  grep -qx "./usr/$f" "$scratch/contents" || fail "not in the package: $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] ||
    fail "Depends lacks $lib: $depends"
done
if [ "$editor" = 1 ]; then
  [[ $depends == *libqt6widgets6* ]] || fail "Depends lacks the widgets library: $depends"
fi
echo "package ok: $(basename "$deb"), Depends: $depends"

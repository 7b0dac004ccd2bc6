#!/usr/bin/env bash
# Installs the build into a scratch root, then builds the Debian package, and
# checks that both hold what a desktop needs: the entry, icons and file type
# that the desktop's databases take up, AppStream data, manual pages that
# render and match velmo --help, and the shell completion.
# Arguments: the build folder, the version, 1 when the editor is built.
set -euo pipefail
build=$1 version=$2 editor=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in update-mime-database gio appstreamcli man lintian desktop-file-validate; do
  command -v "$tool" > /dev/null || fail "$tool is needed (scripts/deps.sh installs it)"
done

files=(bin/velmo libexec/velmo-pc/velmo-print share/applications/velmo-pc.desktop
       share/icons/hicolor/scalable/apps/velmo-pc.svg share/icons/hicolor/48x48/apps/velmo-pc.png
       share/icons/hicolor/scalable/mimetypes/application-x-velmo-database.svg
       share/mime/packages/velmo-pc.xml share/metainfo/org.example.velmo_pc.metainfo.xml
       share/man/man1/velmo.1.gz share/man/man1/Velmo_PC.1.gz
       share/bash-completion/completions/velmo
       share/doc/velmo-pc/README.md share/doc/velmo-pc/copyright share/doc/velmo-pc/changelog.gz)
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
grep -qx 'Exec=Velmo_PC %f' "$entry" || fail "desktop entry does not start Velmo_PC with the file"
grep -Eq '^MimeType=(.*;)?application/x-velmo-database;' "$entry" ||
  fail "desktop entry does not take the database type"
grep -qx 'Icon=velmo-pc' "$entry" || fail "desktop entry names another icon"
grep -Eq '^Categories=(.*;)?Office;' "$entry" || fail "desktop entry is not in Office"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
file "$usr/share/icons/hicolor/48x48/apps/velmo-pc.png" | grep -q 'PNG image data, 48 x 48' ||
  fail "48x48 icon is no 48-pixel PNG"
grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/velmo-pc.svg" || fail "scalable icon is no SVG"

appstreamcli validate --no-net "$usr/share/metainfo/org.example.velmo_pc.metainfo.xml" \
  > "$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log"; fail "AppStream data"; }
grep -q '<image>https://.*\.png</image>' "$usr/share/metainfo/org.example.velmo_pc.metainfo.xml" ||
  fail "AppStream data names no screenshot"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/org.example.velmo_pc.metainfo.xml" ||
  fail "AppStream data has no release $version"

# The file type by content, from the installed package beside the system's
# own types: a database of ours also when renamed, a .pdb of another
# application keeps the type it had without ours.
update-mime-database "$usr/share/mime" > "$scratch/mime.log" 2>&1 ||
  { cat "$scratch/mime.log"; fail "update-mime-database"; }
mime=$scratch/mime
mkdir -p "$mime"
printf 'Title,Year\r\nDune,1965\r\n' > "$mime/Books.csv"
"$usr/bin/velmo" import "$mime/Books.csv" "$mime/Books.pdb" 2> /dev/null ||
  fail "velmo import for the file type"
# The installed velmo finds its print helper.
"$usr/bin/velmo" print "$mime/Books.pdb" "$scratch/Books.pdf" 2> /dev/null ||
  fail "installed velmo print"
head -c 5 "$scratch/Books.pdf" | grep -q '%PDF-' || fail "installed velmo print wrote no PDF"
cp "$mime/Books.pdb" "$mime/Books.renamed"
cp "$mime/Books.pdb" "$mime/Other.pdb"
printf 'DATAothr' | dd of="$mime/Other.pdb" bs=1 seek=60 conv=notrunc status=none
type_of() { # the content type gio gives a file, with or without our package
  local dirs=/usr/share
  [ "$1" = ours ] && dirs=$usr/share:/usr/share
  XDG_DATA_HOME=$scratch/nothing XDG_DATA_DIRS=$dirs gio info -a standard::content-type "$2" |
    sed -n 's/^ *standard::content-type: //p'
}
for f in Books.pdb Books.renamed; do
  [ "$(type_of ours "$mime/$f")" = application/x-velmo-database ] ||
    fail "$f is $(type_of ours "$mime/$f"), not application/x-velmo-database"
done
[ "$(type_of ours "$mime/Other.pdb")" = "$(type_of system "$mime/Other.pdb")" ] ||
  fail "a .pdb of another application became $(type_of ours "$mime/Other.pdb")"
XDG_DATA_HOME=$scratch/nothing XDG_DATA_DIRS=$usr/share:/usr/share \
  gio info -a standard::icon "$mime/Books.pdb" | grep -q 'application-x-velmo-database' ||
  fail "the database type has not its icon"

# The manual pages render without a warning; the velmo page names every
# command and option of velmo --help and its exit statuses.
render() { MANWIDTH=80 man --warnings --nh --nj -l "$1"; }
for page in velmo Velmo_PC; do
  render "$usr/share/man/man1/$page.1.gz" > "$scratch/$page.txt" 2> "$scratch/$page.warnings" ||
    fail "man -l $page.1.gz"
  [ ! -s "$scratch/$page.warnings" ] || { cat "$scratch/$page.warnings"; fail "$page.1 warns"; }
  sed -n '/^SYNOPSIS$/,/^[A-Z]/p' "$scratch/$page.txt" | grep -q "^ *$page " ||
    fail "$page.1 has no synopsis"
done
help=$("$usr/bin/velmo" --help)
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z]*\)\( .*\)*$/\1/p' <<< "$help")
[ -n "$commands" ] || fail "no commands in velmo --help"
options=$(grep -o -- '--[a-z][a-z0-9-]*' <<< "$help" | sort -u)
statuses=$(sed -n 's/^Exit status: //p' <<< "$help" | grep -o '[0-9][0-9]* [a-z]' | cut -c1)
[ -n "$statuses" ] || fail "no exit status in velmo --help"
section() { sed -n "/^$1\$/,/^[A-Z][A-Z ]*\$/p" "$scratch/velmo.txt"; }
# Each section whole before grep -q looks: a grep that stops at its first
# match would end sed by SIGPIPE, which pipefail takes for a failure.
for c in $commands; do
  grep -Eq "^ +$c( |\$)" <<< "$(section COMMANDS)" || fail "velmo.1 does not describe the command $c"
  grep -Eq "^ +velmo $c( |\$)" <<< "$(section EXAMPLES)" || fail "velmo.1 has no example of $c"
done
for o in $options; do
  grep -Eq -- "^ +$o( |\$)" <<< "$(section OPTIONS)" || grep -Eq -- "^ +$o( |\$)" <<< "$(section COMMANDS)" ||
    fail "velmo.1 does not describe $o"
done
for s in $statuses; do
  grep -Eq "^ +$s( |\$)" <<< "$(section 'EXIT STATUS')" || fail "velmo.1 lacks the exit status $s"
done

# Completion: commands, each command's options and values, and the files
# that each argument takes.
complete_line() ( # the completions bash offers for a command line ending in a word
  cd "$mime"
  touch a.pdb b.csv c.txt d.pdf e.doc
  mkdir -p sub
  shopt -s extglob
  complete() { :; }
  source "$usr/share/bash-completion/completions/velmo"
  read -ra COMP_WORDS <<< "$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _velmo
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
)
while IFS='|' read -r line want; do
  got=$(complete_line "$line")
  [ "$got" = "$want" ] || fail "completing '$line' gave '$got', not '$want'"
done << 'CASES'
velmo |--help --version diff export help import info install print replace rescue save users 
velmo ex|export 
velmo export a.pdb out --|--bom --encoding --eol --fields --no-header --reverse --separator --sort --type 
velmo import b.csv a.pdb --|--comment --dry-run --encoding --name --no-header --reverse --separator --sort --strict --type --verbose --yes 
velmo info a.pdb --|--brief --json 
velmo export a.pdb out --type |1 2 3 comma csv json semicolon tab tsv 
velmo import in out --type |1 2 3 4 auto comma csv json semicolon tab tsv 
velmo import in out --type = |1 2 3 4 auto comma csv json semicolon tab tsv 
velmo import in out --type = c|comma csv 
velmo import in out --type=c|--type=comma --type=csv 
velmo import in out --encoding |cp1252 utf-8 utf16 
velmo import in out --encoding = u|utf-8 utf16 
velmo import --type = csv |Books.csv Books.pdb Books.renamed Other.pdb a.pdb b.csv c.txt d.pdf e.doc sub 
velmo export a.pdb out --eol |crlf lf 
velmo help |diff export import info install print replace rescue save users 
velmo replace a.pdb out --|--case --field --find --whole --with 
velmo replace a.pdb out --find |
velmo print |Books.pdb Other.pdb a.pdb sub 
velmo print a.pdb |d.pdf sub 
velmo import |Books.csv Books.pdb Books.renamed Other.pdb a.pdb b.csv c.txt d.pdf e.doc sub 
velmo export --sort 2 a.pdb |Books.csv b.csv c.txt sub 
velmo users |
CASES
[ "$(complete_line "velmo " | tr ' ' '\n' | grep -v '^-' | sort | tr '\n' ' ')" = \
  "$(sort <<< "$commands" | tr '\n' ' ')" ] || fail "completion offers other commands than velmo --help"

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
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers > "$scratch/triggers" ||
  fail "the package has no triggers"
for path in /usr/share/mime/packages /usr/share/applications; do
  grep -qx "activate-noawait $path" "$scratch/triggers" || fail "the package does not trigger $path"
done
lintian --fail-on error "$deb" > "$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log"; fail "lintian"; }
echo "package ok: $(basename "$deb"), Depends: $depends"

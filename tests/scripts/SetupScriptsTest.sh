#!/usr/bin/env bash
# The set-up scripts' own decisions, on a copy of scripts/ whose PATH holds
# stand-ins for dpkg-query, apt-get, sudo, cmake, ctest and the editor that
# only write down how they were called. Nothing is installed or built.
# Argument: the source folder.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$scratch/tree
mkdir -p "$tree/scripts" "$tree/build" "$scratch/bin" "$scratch/sudo-bin" "$scratch/log"
cp "$source_dir"/scripts/*.sh "$tree/scripts/"
chmod 777 "$scratch/log" "$tree"

# The commands the scripts may use, and nothing else: no sudo unless asked.
for tool in bash env id grep dirname nproc cat mktemp rm mkdir; do
  ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done
stub() { # name, body
  printf '#!%s\n%s\n' "$(command -v bash)" "$2" > "$scratch/bin/$1"
  chmod 755 "$scratch/bin/$1"
}
log=$scratch/log/calls
# Every package counts as installed except those listed in $MISSING.
stub dpkg-query 'for m in $MISSING; do [ "$m" = "${!#}" ] && exit 1; done; echo "install ok installed"'
stub apt-get "echo \"apt-get DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} \$*\" >> $log"
# cmake makes the build folder it is given, as the real one does.
stub cmake "echo \"cmake \$*\" >> $log"'
prev=; for a in "$@"; do [ "$prev" = -B ] && mkdir -p "$a"; prev=$a; done'
stub ctest "echo \"ctest \$*\" >> $log"
stub wineboot ':'
stub wineserver ':'
printf '#!%s\necho "sudo $*" >> %s\nexec "$@"\n' "$(command -v bash)" "$log" > "$scratch/sudo-bin/sudo"
chmod 755 "$scratch/sudo-bin/sudo"
printf '#!%s\necho "editor" >> %s\n' "$(command -v bash)" "$log" > "$tree/build/Velmo_PC"
chmod 755 "$tree/build/Velmo_PC"

# Runs a script of the copy as a user who is not root (nobody, when this
# runs as root), in a clean environment; the rest of the arguments are
# NAME=VALUE settings. Leaves the exit status in $status, the error output
# in $err, the calls in $calls.
as_user() {
  local script=$1
  shift
  : > "$log"
  chmod 666 "$log"
  local run=(env -i PATH="$scratch/bin" HOME="$scratch" "$@" bash "$tree/scripts/$script")
  if [ "$(id -u)" -eq 0 ]; then
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
  fi
  status=0
  err=$("${run[@]}" 2>&1 > /dev/null) || status=$?
  calls=$(cat "$log")
}

# deps.sh as a user without sudo: one line naming what is missing, exit 1.
as_user deps.sh MISSING="cmake libgtest-dev"
[ "$status" = 1 ] || fail "deps.sh without sudo: exit $status ($err)"
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "deps.sh without sudo says more than one line: $err"
[ "$err" = "Installing needs root or sudo; missing Debian packages: cmake libgtest-dev (as root: apt-get install --no-install-recommends cmake libgtest-dev)" ] ||
  fail "deps.sh without sudo: $err"
[ -z "$calls" ] || fail "deps.sh without sudo ran: $calls"

# test.sh names the Windows tests' packages with its own in the first
# message, not one at the end of a long build.
as_user test.sh MISSING="libgtest-dev wine64 g++-mingw-w64-x86-64"
[ "$status" = 1 ] || fail "test.sh without sudo: exit $status ($err)"
[ "$err" = "Installing needs root or sudo; missing Debian packages: libgtest-dev g++-mingw-w64-x86-64 wine64 (as root: apt-get install --no-install-recommends libgtest-dev g++-mingw-w64-x86-64 wine64)" ] ||
  fail "test.sh without sudo: $err"
[ -z "$calls" ] || fail "test.sh without sudo ran: $calls"

# With sudo, apt-get gets DEBIAN_FRONTEND through it and installs only what is missing.
as_user deps.sh MISSING="xvfb" PATH="$scratch/sudo-bin:$scratch/bin"
[ "$status" = 0 ] || fail "deps.sh with sudo: exit $status ($err)"
grep -qx 'sudo env DEBIAN_FRONTEND=noninteractive apt-get update' <<< "$calls" ||
  fail "deps.sh with sudo: no update through sudo env: $calls"
grep -Eqx 'apt-get DEBIAN_FRONTEND=noninteractive install -y .* xvfb' <<< "$calls" ||
  fail "deps.sh with sudo: install lost DEBIAN_FRONTEND or the package: $calls"

# Nothing missing: nothing asked of anyone, sudo or not.
as_user deps.sh MISSING=""
[ "$status" = 0 ] && [ -z "$calls" ] && [ -z "$err" ] ||
  fail "deps.sh with nothing missing: exit $status, $err, $calls"

# As root, apt-get runs directly.
if [ "$(id -u)" -eq 0 ]; then
  : > "$log"
  status=0
  env -i PATH="$scratch/bin" MISSING="xauth" bash "$tree/scripts/deps.sh" || status=$?
  [ "$status" = 0 ] && grep -Eqx 'apt-get DEBIAN_FRONTEND=noninteractive install -y .* xauth' "$log" ||
    fail "deps.sh as root: exit $status, $(cat "$log")"
  ! grep -q '^sudo' "$log" || fail "deps.sh as root used sudo"
fi

# run.sh without a display says so before building anything.
as_user run.sh MISSING=""
[ "$status" = 1 ] || fail "run.sh without a display: exit $status"
grep -q 'needs a desktop session' <<< "$err" || fail "run.sh without a display: $err"
[ -z "$calls" ] || fail "run.sh without a display ran: $calls"

# VELMO_JOBS sets every parallel step of both scripts; one per core without it.
for display in DISPLAY=:5 WAYLAND_DISPLAY=wayland-0; do
  as_user run.sh MISSING="" "$display" VELMO_JOBS=3
  [ "$status" = 0 ] || fail "run.sh with $display: exit $status ($err)"
  grep -qx 'cmake --build build -j3 --target Velmo_PC' <<< "$calls" ||
    fail "run.sh with $display did not build with 3 jobs: $calls"
  [ "$(tail -n 1 <<< "$calls")" = editor ] || fail "run.sh with $display did not start the editor"
done
as_user test.sh MISSING="" VELMO_JOBS=2
[ "$status" = 0 ] || fail "test.sh: exit $status ($err)"
parallel=$(grep -Eo -- '-j ?[0-9]+' <<< "$calls" | sort -u)
[ "$parallel" = "-j2" ] || fail "test.sh with VELMO_JOBS=2 ran: $parallel"
builds=$(grep -c '^cmake --build' <<< "$calls")
[ "$builds" -ge 4 ] && [ "$(grep -c '^cmake --build .*-j2' <<< "$calls")" = "$builds" ] ||
  fail "test.sh: not every build with 2 jobs: $calls"
grep -q 'apt-get' <<< "$calls" && fail "test.sh installed with nothing missing: $calls"
as_user test.sh MISSING=""
grep -q -- "-j$(nproc)\$" <<< "$calls" || fail "test.sh without VELMO_JOBS: $calls"
as_user test.sh MISSING="" VELMO_JOBS=many
[ "$status" = 1 ] && grep -q VELMO_JOBS <<< "$err" && [ -z "$calls" ] ||
  fail "test.sh with VELMO_JOBS=many: exit $status, $err, $calls"
# Each bench script, with no build where it looks, says so before anything else.
for script in "$source_dir"/bench/*.sh; do
  out=$(cd "$scratch" && bash "$script" "$scratch/no-build" 2>&1) &&
    fail "$(basename "$script") without a build: exit 0"
  grep -q "build the project first" <<< "$out" ||
    fail "$(basename "$script") without a build said: $out"
done
echo "set-up scripts: all checks passed"

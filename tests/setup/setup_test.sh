#!/usr/bin/env bash
# The set-up as a user without root runs it: with everything installed it starts no package
# manager; with something missing it either asks sudo or says what to run as root.
# Usage: setup_test.sh PATH/TO/setup.sh
set -euo pipefail

setup_script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$setup_script" "$work/setup.sh"
mkdir -m 777 "$work/log"
failures=0

# Stand-ins for everything that could install or gain privileges; each records its call.
make_stubs() {  # DIR SUDO_WORKS MISSING_PACKAGE
  local dir=$1 sudo_works=$2 missing=$3
  mkdir -p "$dir"
  for tool in apt-get apt aptitude dpkg; do
    printf '#!/bin/sh\necho "%s $*" >>%s/log/calls\nexit 1\n' "$tool" "$work" >"$dir/$tool"
  done
  if [ "$sudo_works" = yes ]; then
    printf '#!/bin/sh\n[ "$*" = "-n true" ] && exit 0\necho "sudo $*" >>%s/log/calls\nexit 0\n' "$work" >"$dir/sudo"
  else
    printf '#!/bin/sh\n[ "$*" = "-n true" ] && exit 1\necho "sudo $*" >>%s/log/calls\nexit 1\n' "$work" >"$dir/sudo"
  fi
  # dpkg-query answers as the real one does, except that one package is not installed.
  printf '#!/bin/sh\nfor a; do [ "$a" = "%s" ] && { printf not-installed; exit 0; }; done\nexec %s "$@"\n' \
    "$missing" "$(command -v dpkg-query)" >"$dir/dpkg-query"
  chmod 755 "$dir" "$dir"/*
}

# Runs the set-up as uid 65534 (as the user itself when not root), stdin not a terminal.
run_setup() {  # STUBS MODE
  local path="$1:/usr/bin:/bin:/usr/sbin:/sbin"
  local -a as_nobody=()
  if [ "$(id -u)" -eq 0 ]; then as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
  rm -f "$work/log/calls"
  "${as_nobody[@]}" env -i PATH="$path" HOME=/nonexistent LANG=C bash "$work/setup.sh" "$2" \
    </dev/null >"$work/log/out" 2>&1
}

expect() {  # NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    sed 's/^/     | /' "$work/log/out"
    [ -f "$work/log/calls" ] && sed 's/^/     calls: /' "$work/log/calls"
    failures=$((failures + 1))
  fi
}
no_calls() { [ ! -s "$work/log/calls" ]; }
calls_are() { [ "$(cat "$work/log/calls" 2>/dev/null)" = "$1" ]; }
output_has() { grep -qF -- "$1" "$work/log/out"; }

# Everything installed (the machine ran the set-up as root before the tests).
make_stubs "$work/all" no none
for mode in tool test; do
  status=0
  run_setup "$work/all" "$mode" || status=$?
  expect "all installed, $mode: exit 0" [ "$status" -eq 0 ]
  expect "all installed, $mode: no package manager, no sudo" no_calls
done

# A test-only package missing does not concern the tool.
make_stubs "$work/clang-tidy" no clang-tidy
status=0
run_setup "$work/clang-tidy" tool || status=$?
expect "test package missing, tool: exit 0" [ "$status" -eq 0 ]
expect "test package missing, tool: no package manager" no_calls

# Missing, no root, sudo refuses: one command to run as root, and a stop.
make_stubs "$work/nosudo" no fonts-wqy-microhei
status=0
run_setup "$work/nosudo" tool || status=$?
expect "missing without sudo: fails" [ "$status" -ne 0 ]
expect "missing without sudo: no package manager" no_calls
expect "missing without sudo: names the package" output_has "missing: fonts-wqy-microhei"
expect "missing without sudo: the command for root" \
  output_has "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends fonts-wqy-microhei"

# Missing, sudo allowed: installs just that package through sudo.
make_stubs "$work/sudo" yes fonts-wqy-microhei
status=0
run_setup "$work/sudo" test || status=$?
expect "missing with sudo: exit 0" [ "$status" -eq 0 ]
expect "missing with sudo: update and install of that package only" calls_are "sudo apt-get update -qq
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends fonts-wqy-microhei"

exit $((failures > 0))

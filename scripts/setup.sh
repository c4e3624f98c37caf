#!/usr/bin/env bash
# Installs what is missing on Debian 12: `setup.sh tool` what building and running the tool
# needs, `setup.sh test` (the default) what the tests need as well. With everything in
# place it starts no package manager and needs no privileges.
set -euo pipefail

# Real package names only: dpkg never reports a name that another package merely provides
# as installed, and asking for one would start the package manager at every run.
tool_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev
  fonts-wqy-microhei qt6-translations-l10n
)
test_packages=(
  libgtest-dev googletest
  clang libclang-rt-14-dev clang-format clang-tidy git
  xvfb openbox x11-utils
)

case "${1:-test}" in
  tool) packages=("${tool_packages[@]}") ;;
  test) packages=("${tool_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [tool|test]" >&2
    exit 2
    ;;
esac

missing=()
for pkg in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != "installed" ]; then
    missing+=("$pkg")
  fi
done
((${#missing[@]})) || exit 0

install="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo may ask for a password at a terminal; without one it must already be allowed.
  if command -v sudo >/dev/null 2>&1 && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
    as_root=(sudo)
  else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Installing them needs root, and sudo is not available to this user. As root, run:" >&2
    echo "  $install" >&2
    exit 1
  fi
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

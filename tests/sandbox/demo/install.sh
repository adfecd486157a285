#!/usr/bin/env bash
# Installs the demo Quenvar CSP from the packages beside this script:
#   install.sh [--yes] [kc1|kc2] PACKAGE...
# The base package (release file and qvverify; the file BASE names it)
# comes first, then the named ones. Exit codes:
#   0   installed
#   111 no temporary directory could be made
#   112 a named package is not in the distribution
#   113 a newer Quenvar CSP is installed
#   114 this very version is installed
#   1   the installation failed
set -u

here=$(cd "$(dirname "$0")" && pwd)
# Where it ran from, one line a run, for the tests to see which copy of the
# distribution root ran.
printf '%s\n' "$here" >>"$(cat "$here/RECORD")"
version=$(cat "$here/VERSION")
base=$(cat "$here/BASE")
packages=("$base")
for arg; do
  case $arg in
    --yes | kc1 | kc2) ;;
    -*) echo "unknown option: $arg"; exit 1 ;;
    *) packages+=("$arg") ;;
  esac
done

if ! work=$(mktemp -d); then
  echo "Cannot create a temporary directory"
  exit 111
fi
trap 'rm -rf -- "$work"' EXIT

installed=$(dpkg-query -W -f='${Version}' "$base" 2>/dev/null) || installed=
if [ "$installed" = "$version" ]; then
  echo "Quenvar CSP $version is already installed"
  exit 114
fi
if [ -n "$installed" ] && dpkg --compare-versions "$installed" gt "$version"; then
  echo "Quenvar CSP $installed is installed, newer than $version"
  exit 113
fi

for package in "${packages[@]}"; do
  file=${package}_${version}_all.deb
  if [ ! -f "$here/$file" ]; then
    echo "Package not found in the distribution: $file"
    exit 112
  fi
  cp -- "$here/$file" "$work/"
done

echo "Installing Quenvar CSP $version: ${packages[*]}"
dpkg -i "$work"/*.deb || exit 1
echo "Quenvar CSP $version is installed"

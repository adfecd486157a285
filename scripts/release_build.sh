#!/usr/bin/env bash
# The packages' build itself, run by qv_release_packages (common.sh) inside
# the build root, whose toolkit lies in /opt/wx. With a verifier (a copy of
# the maker's qvverify in the build directory) it builds the release, else
# demonstration packages with the demo's stand-in.
#   release_build.sh BUILD_DIR [VERIFIER]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$1
verifier=${2:-}
options=(-DQV_RELEASE=ON -DQV_VERIFIER="$verifier")
[ -n "$verifier" ] || options=(-DQV_RELEASE=OFF -DQV_VERIFIER="$source/tests/sandbox/demo/qvverify")
cmake -S "$source" -B "$build" -DQV_WX_CONFIG=/opt/wx/bin/wx-config -DQV_PORTABLE=ON -DQV_BUILD_TESTS=OFF \
  "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
# Only this build's packages: a file of an earlier version would be taken
# for one of them.
rm -rf "$build/packages"
cd "$build"
cpack -B "$build/packages" >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log"; exit 1; }

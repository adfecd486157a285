#!/usr/bin/env bash
# The packages' build itself, run by qv_release_packages (common.sh) inside
# the build root, whose toolkit lies in /opt/wx.
#   release_build.sh BUILD_DIR
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$1
cmake -S "$source" -B "$build" -DQV_WX_CONFIG=/opt/wx/bin/wx-config -DQV_PORTABLE=ON -DQV_BUILD_TESTS=OFF \
  -DQV_VERIFIER="$source/tests/sandbox/demo/qvverify" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
cpack -B "$build/packages" >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log"; exit 1; }

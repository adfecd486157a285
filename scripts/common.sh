# Shared by the project's scripts: bootstrap, build, packages, and a private
# display to drive the wizard on.
# shellcheck shell=bash

QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Where scripts/package.sh builds the packages, in the build root.
QV_RELEASE_BUILD=$QV_ROOT/build/release

# shellcheck source=error_trap.sh
. "$QV_ROOT/scripts/error_trap.sh"
# shellcheck source=shell_helpers.sh
. "$QV_ROOT/scripts/shell_helpers.sh"

# qv_bootstrap [TIER]: installs what the build and the tests need ("test",
# the default) or only what building and running the wizard does ("run"),
# and builds wxWidgets once; everything else here relies on it, so it comes
# first.
qv_bootstrap() {
  [ -n "${QV_WX_PREFIX:-}" ] && return 0
  QV_WX_PREFIX=$("$QV_ROOT/scripts/bootstrap.sh" --tier "${1:-test}")
}

# Builds one variant into build/<variant>: "app" (the wizard and its
# packages' files, no tests), "normal", "sanitize" (address and
# undefined-behaviour sanitizers) or "fuzz" (the parsers' fuzz targets, with
# clang). The demo's qvverify stands in for the maker's beside the wizard.
qv_build() {
  local variant=$1
  if [ "$variant" = app ]; then qv_bootstrap run; else qv_bootstrap; fi
  local options=(-DQV_WX_CONFIG="$QV_WX_PREFIX/bin/wx-config" -DQV_VERIFIER="$QV_ROOT/tests/sandbox/demo/qvverify"
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  qv_compiler_cache
  # The tests install the packages' build; the wizard alone and the fuzz
  # targets need none.
  case $variant in app | fuzz) ;; *) options+=(-DQV_RELEASE_BUILD="$QV_RELEASE_BUILD") ;; esac
  case $variant in
    app) options+=(-DQV_BUILD_TESTS=OFF) ;;
    sanitize) options+=(-DQV_SANITIZE=ON) ;;
    fuzz) options+=(-DQV_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  esac
  cmake -S "$QV_ROOT" -B "$QV_ROOT/build/$variant" "${options[@]}" >/dev/null
  cmake --build "$QV_ROOT/build/$variant" -j"$(nproc)"
  qv_export_hosts "$QV_ROOT/build/$variant"
}

# The compiler cache lives beside the toolkit, outside the checkout, so that
# a fresh clone compiles only what changed. Paths under the checkout are
# hashed relative to it, and the directory compiled in is left out of the
# hash, so that every clone of the project shares the cache.
qv_compiler_cache() {
  export CCACHE_DIR=${QV_CACHE_ROOT:-/var/cache/qvmaster}/ccache CCACHE_BASEDIR=$QV_ROOT CCACHE_NOHASHDIR=true \
    CCACHE_MAXSIZE=8G
}

# Exports a build's host names, which the sandbox and the demo's service
# answer for.
qv_export_hosts() {
  local setting
  for setting in QV_HOST_SITE QV_HOST_SUPPORT QV_HOST_UPDATE QV_HOST_YANDEX QV_SITE_DOMAIN; do
    export "$setting=$(sed -n "s/^$setting:STRING=//p" "$1/CMakeCache.txt")"
  done
}

# Builds the packages as users get them, into build/release: in the build
# root that bootstrap.sh keeps on the oldest Debian within reach, with that
# root's own toolkit, for the systems of QV_GLIBC_FLOOR and newer. The root
# is entered through an overlay, so that the cached root stays as it is.
# Given the maker's qvverify, the release; else demonstration packages with
# the demo's stand-in. Points QV_PACKAGE at the .deb; the build names the
# file.
# shellcheck disable=SC2120 # the verifier is optional
qv_release_packages() {
  qv_bootstrap
  local verifier=${1:-} root build=$QV_RELEASE_BUILD copy=
  root=$("$QV_ROOT/scripts/bootstrap.sh" --build-root)
  mkdir -p "$build/.root"
  if [ -n "$verifier" ]; then
    # Where the build root sees it: in the build directory.
    copy=$build/maker-qvverify
    install -m 0755 "$verifier" "$copy"
  fi
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private bash -euc '
    root=$1 project=$2 build=$3 verifier=$4 scratch=$3/.root
    . "$project/scripts/shell_helpers.sh"
    merged=$scratch/merged
    qv_overlay_in_memory "$merged" "$root" "$scratch"
    mount -t proc proc "$merged/proc"
    mount --rbind /dev "$merged/dev"
    mount -t tmpfs tmpfs "$merged/tmp"
    mkdir -p "$merged$project"
    mount --bind "$project" "$merged$project"
    chroot "$merged" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
      "$project/scripts/release_build.sh" "$build" "$verifier"
  ' release "$root" "$QV_ROOT" "$build" "$copy"
  QV_PACKAGE=$(qv_deb_file "$build")
  export QV_PACKAGE
}

# Builds the wizard's .deb of the machine's own build (build/app), for the
# demo on this machine; points QV_PACKAGE at it.
qv_app_package() {
  local build=$QV_ROOT/build/app
  qv_build app
  rm -rf "$build/packages"
  (cd "$build" && cpack -G DEB -B "$build/packages" >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; return 1; }
  QV_PACKAGE=$(qv_deb_file "$build")
  export QV_PACKAGE
}

# qv_installed_wizard [--caller-display] MODE...: the installed wizard in
# the sandboxed user's session, in one of the driver's modes
# (tests/e2e/installed_wizard.py), through the one way into a test's
# environment: on a private Xvfb of its own, whatever the caller's DISPLAY
# says, since the driver clicks and types; on the caller's display where a
# person works the wizard.
qv_installed_wizard() {
  local display=()
  if [ "$1" = --caller-display ]; then
    display=(--caller-display)
    shift
  fi
  qv_export_test_environment
  "$QV_ROOT/tests/harness/launch.sh" "${display[@]}" --sandbox --demo --prepare --session-bus \
    "$QV_ROOT/tests/e2e/installed_wizard.py" "$@"
}

#!/usr/bin/env bash
# Installs the build dependencies and builds wxWidgets once per machine from
# Debian's source package, into a cache prefix keyed by version and options.
# Also prepares the sandbox layer of the tests (see sandbox_layer).
# A second run only checks the caches and returns. Prints the wx prefix.
# Without the network, for the tests: --sandbox-layer, --root SUITE and
# --build-root print a cached layer or root, --archive-cache the roots'
# shared cache of packages; --in-root DIR COMMAND... runs a command as root
# in a Debian tree as the bootstrap does (see in_root). --tier run prepares
# only what building and running the wizard need (see main).
set -euo pipefail
# shellcheck source=error_trap.sh
. "$(dirname "${BASH_SOURCE[0]}")/error_trap.sh"

WX_SUITE=${WX_SUITE:-trixie}
WX_MIN_VERSION=3.2.8
CACHE_ROOT=${QV_CACHE_ROOT:-/var/cache/qvmaster}

WX_OPTIONS=(
  --with-gtk=3 --enable-webrequest --with-libcurl
  --disable-shared --disable-webview --disable-mediactrl --without-opengl
  --disable-stc --disable-richtext --disable-aui --disable-ribbon
  --disable-propgrid --disable-xrc --disable-html --without-sdl
  --without-libnotify --with-libpng=sys --with-zlib=sys --with-expat=sys
  --without-libtiff --without-libjpeg --disable-tests --with-cxx=17
)

# What building and running the wizard needs: the toolchain, the toolkit's
# libraries, and the demo's private display, sandbox and driver.
RUN_PACKAGES=(
  build-essential g++ cmake pkg-config dpkg-dev file ccache patch gettext librsvg2-bin
  libgtk-3-dev libcurl4-openssl-dev libpng-dev libexpat1-dev zlib1g-dev
  xvfb xauth xdotool imagemagick fonts-dejavu-core openssl curl util-linux iproute2 procps
  python3 python3-gi python3-xlib python3-dbus python3-pyatspi at-spi2-core dbus-daemon glib-networking
)
# What the tests need besides: the test frameworks, the fuzzing compiler, the
# checkers of scripts, packages and files, the servers of an office's
# network, desktops (a window manager, a Wayland compositor), debootstrap
# for the Debian roots, and git, of which the structure checks ask the
# tracked files (a minimal system has none).
TEST_PACKAGES=(
  clang-14 libclang-rt-14-dev libgtest-dev nlohmann-json3-dev git
  xclip x11-apps x11-utils python3-dbusmock nginx-light bc shellcheck bats tinyproxy-bin
  desktop-file-utils appstream lintian rpm rpmlint debootstrap libxml2-utils
  locales weston wl-clipboard icewm
)

# Each line says how far into the bootstrap it comes, for the set-up's
# timings.
log() { printf 'bootstrap: [%4d s] %s\n' "$SECONDS" "$*" >&2; }

# install_packages PACKAGE...: those of them that the machine lacks.
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The first Debian archive address of the machine's own apt configuration,
# from either the deb822 or the one-line format.
archive_uri() {
  local uri
  uri=$(grep -hs -E '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)
  if [ -z "$uri" ]; then
    uri=$(grep -hs -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
          grep -v -- '-security' | sed -E 's/^deb +(\[[^]]*\] +)?//' | awk '{print $1}' | head -n 1 || true)
  fi
  [ -n "$uri" ] || { log "no Debian archive in the apt sources"; return 1; }
  printf '%s\n' "$uri"
}

# Downloads the wxwidgets3.2 source package through a private apt state, so
# that the machine's apt configuration stays as it is.
fetch_sources() {
  local work=$1 uri
  uri=$(archive_uri)
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" "$work/src"
  printf 'deb-src %s %s main\n' "$uri" "$WX_SUITE" >"$work/apt/sources.list"
  local opts=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list"
    -o "Dir::Etc::SourceParts=$work/apt/parts"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache=$work/apt/cache"
    -o "APT::Get::Only-Source=true"
    -o "APT::Sandbox::User=root"
  )
  apt-get "${opts[@]}" update -qq >&2
  (cd "$work/src" && apt-get "${opts[@]}" source --download-only -qq wxwidgets3.2 >&2)
}

# Our own fixes to wx, applied over the upstream sources.
WX_PATCHES=("$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"/wx-patches/*.patch)

# Unpacks the upstream tarball (the Debian patches are packaging matters)
# and applies our own patches.
unpack_sources() {
  local work=$1 orig patch
  orig=$(ls "$work"/src/wxwidgets3.2_*.orig.tar.* | head -n 1)
  rm -rf "$work/wx"
  mkdir -p "$work/wx"
  tar -xf "$orig" -C "$work/wx" --strip-components=1
  for patch in "${WX_PATCHES[@]}"; do
    patch -d "$work/wx" -p1 --quiet --forward <"$patch"
  done
}

source_version() {
  local work=$1 dsc
  dsc=$(ls "$work"/src/wxwidgets3.2_*.dsc | head -n 1)
  sed -n -E 's/^Version: ([0-9.]+).*/\1/p' "$dsc"
}

version_ok() {
  [ "$(printf '%s\n%s\n' "$WX_MIN_VERSION" "$1" | sort -V | head -n 1)" = "$WX_MIN_VERSION" ]
}

# A build is known by its options and the patches it carries, so a cached
# build without a newer patch is not taken for one with it.
options_key() {
  { printf '%s\n' "${WX_OPTIONS[@]}"; cat "${WX_PATCHES[@]}"; } | sha256sum | cut -c1-12
}

prefix_is_good() {
  local prefix=$1
  [ -x "$prefix/bin/wx-config" ] &&
    grep -rqs '#define wxUSE_WEBREQUEST_CURL 1' "$prefix/lib/wx/include"
}

build_wx() {
  local work=$1 prefix=$2
  local build="$work/build"
  rm -rf "$build" && mkdir -p "$build"
  log "configuring wxWidgets into $prefix"
  (cd "$build" && "$work/wx/configure" --prefix="$prefix" "${WX_OPTIONS[@]}" >configure.log 2>&1) ||
    { tail -n 40 "$build/configure.log" >&2; return 1; }
  log "building wxWidgets (about 11 minutes on 2 cores)"
  (cd "$build" && make -j"$(nproc)" >make.log 2>&1) || { tail -n 40 "$build/make.log" >&2; return 1; }
  (cd "$build" && make install >install.log 2>&1) || { tail -n 40 "$build/install.log" >&2; return 1; }
  prefix_is_good "$prefix" || { log "the built wx has no libcurl web requests"; return 1; }
}

# The sandbox's system has what the tests need and a machine must not run
# as services: the real pkexec and polkitd, and an office's network (squid
# with its Kerberos and NTLM helpers, an MIT Kerberos KDC, mitmproxy as a
# gateway that re-signs HTTPS, libproxy's PAC runner plug-in). apt installs
# them into overlays over /etc, /usr and /var whose upper directories become
# a layer that every sandbox on the machine's own system stacks under its
# own overlays; the machine itself never gets them, and no daemon starts.
# The layer is made of the packages that the machine lacks, so it is keyed
# by the machine's state of those packages alone (and by how it is made): a
# package installed on the machine later, by hand or by an unattended
# upgrade, leaves it as it is. It keeps dpkg's records of its own packages
# apart (dpkg-status), for the sandbox to add to the machine's database,
# which the layer must not hide. The sandbox, which has no network, asks for
# it with `bootstrap.sh --sandbox-layer`.
SANDBOX_PACKAGES=(pkexec polkitd dbus-daemon dbus-bin
  squid krb5-kdc krb5-admin-server krb5-user mitmproxy libproxy1-plugin-webkit)

sandbox_layer_key() {
  {
    dpkg-query -W -f='${Package} ${Version} ${db:Status-Abbrev}\n' "${SANDBOX_PACKAGES[@]}" 2>/dev/null || true
    declare -f sandbox_layer
  } | sha256sum | cut -c1-16
}

sandbox_layer() {
  local layer
  layer="$CACHE_ROOT/sandbox-layer-$(sandbox_layer_key)"
  [ -f "$layer/ready" ] && return 0
  log "installing the sandbox's packages into its layer $layer"
  rm -rf "$CACHE_ROOT"/sandbox-layer-* "$CACHE_ROOT"/polkit-layer-* "$CACHE_ROOT"/polkit-debs
  mkdir -p "$CACHE_ROOT/sandbox-debs/partial"
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private bash -euc '
    layer=$1 debs=$2
    . "$3"
    shift 3
    for dir in /etc /usr /var; do qv_overlay "$dir" "$dir" "$layer/upper$dir" "$layer/work$dir"; done
    mount -t tmpfs tmpfs /run
    # Maintainer scripts may not start services here; a machine that has
    # its own rule keeps it.
    own_rule=0
    if [ ! -e /usr/sbin/policy-rc.d ]; then
      printf "#!/bin/sh\nexit 101\n" >/usr/sbin/policy-rc.d
      chmod 755 /usr/sbin/policy-rc.d
      own_rule=1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt=(apt-get -y -qq -o "Dir::Cache::archives=$debs" -o APT::Sandbox::User=root)
    "${apt[@]}" install --no-install-recommends "$@" >/dev/null 2>&1 ||
      { "${apt[@]}" update >&2 && "${apt[@]}" install --no-install-recommends "$@" >/dev/null; }
    [ "$own_rule" = 0 ] || rm /usr/sbin/policy-rc.d
  ' sandbox-layer "$layer" "$CACHE_ROOT/sandbox-debs" "$(dirname "${BASH_SOURCE[0]}")/shell_helpers.sh" "${SANDBOX_PACKAGES[@]}"
  # dpkg's records of the packages installed or upgraded here (a library
  # that a package needs newer than the machine's), apart; each sandbox puts
  # them in place of the machine's records of the same packages. The copies
  # of the machine's own databases, logs and caches go, so that none hides
  # the machine's later state (each sandbox copies the layer's /var, too,
  # which lies inside the /var it covers).
  # shellcheck disable=SC2016 # awk's own variables
  awk -v RS= -v ORS='\n\n' '
    function installed() { return $0 ~ /\nStatus: install ok installed/ }
    function version(  v) { v = $0; sub(/.*\nVersion: /, "", v); sub(/\n.*/, "", v); return v }
    NR == FNR { if (installed()) had[$2 " " version()] = 1; next }
    installed() && !(($2 " " version()) in had)' \
    /var/lib/dpkg/status "$layer/upper/var/lib/dpkg/status" >"$layer/dpkg-status"
  rm -rf "$layer"/work* "$layer"/upper/var/lib/dpkg/status* "$layer"/upper/var/lib/dpkg/available \
    "$layer"/upper/var/lib/dpkg/lock* "$layer"/upper/var/lib/apt "$layer"/upper/var/cache "$layer"/upper/var/log
  touch "$layer/ready"
}

# Debian roots made with debootstrap and kept in the cache: the build root
# of the packages, on the oldest Debian within reach, and bare roots of the
# generations that the packages are tried on. A root is known by its suite,
# what is installed in it and, for the build root, the wx build it holds.
# One archive cache serves them all. Nothing of the machine's changes: each
# root is set up in a mount namespace of its own.
BUILD_SUITE=bullseye
TRY_SUITES=(bullseye bookworm trixie)
BUILD_ROOT_PACKAGES=(
  build-essential cmake pkg-config dpkg-dev file gettext patch rpm librsvg2-bin
  libgtk-3-dev libcurl4-openssl-dev libpng-dev libexpat1-dev zlib1g-dev
)
# The glibc symbols that the packages' executable may need are those of the
# oldest systems it is for; the build root's newer ones are bound to older
# versions by this header, which every object of the build includes first.
SYMBOL_FLOOR_HEADER=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/symbol_floor.h
DEBS="$CACHE_ROOT/root-debs"

# The machine's archive address of Debian's security updates.
security_uri() {
  local uri
  uri=$(grep -hs -E '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -- '-security' | head -n 1 || true)
  if [ -z "$uri" ]; then
    uri=$(grep -hs -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
          grep -- '-security' | sed -E 's/^deb +(\[[^]]*\] +)?//' | awk '{print $1}' | head -n 1 || true)
  fi
  [ -n "$uri" ] || { log "no Debian security archive in the apt sources"; return 1; }
  printf '%s\n' "$uri"
}

# root_key SUITE PACKAGE...: what a root is made of.
root_key() {
  { printf '%s\n' "$@"; declare -f make_root in_root; } | sha256sum | cut -c1-12
}

root_path() {
  local suite=$1
  shift
  printf '%s/root-%s-%s\n' "$CACHE_ROOT" "$suite" "$(root_key "$suite" "$@")"
}

# in_root ROOT COMMAND...: runs COMMAND as root inside ROOT, with /proc,
# /dev, /sys and the shared archive cache, and services kept from starting.
in_root() {
  local root=$1
  shift
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private bash -euc '
    root=$1 debs=$2
    shift 2
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mount -t tmpfs tmpfs "$root/run"
    mkdir -p "$root/var/cache/apt/archives"
    mount --bind "$debs" "$root/var/cache/apt/archives"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    printf "#!/bin/sh\nexit 101\n" >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    status=0
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@" || status=$?
    rm -f "$root/usr/sbin/policy-rc.d"
    exit "$status"
  ' in-root "$root" "$DEBS" "$@"
}

# make_root SUITE PACKAGE...: a minimal root of SUITE, up to date with its
# updates and security suites, with PACKAGE... installed.
make_root() {
  local suite=$1
  shift
  local root
  root=$(root_path "$suite" "$@")
  [ -f "$root/.ready" ] && { printf '%s\n' "$root"; return 0; }
  log "making the Debian $suite root $root"
  rm -rf "$root"
  mkdir -p "$DEBS/partial"
  local uri security
  uri=$(archive_uri)
  security=$(security_uri)
  debootstrap --variant=minbase --cache-dir="$DEBS" "$suite" "$root" "$uri" >"$CACHE_ROOT/debootstrap-$suite.log" 2>&1 ||
    { tail -n 20 "$CACHE_ROOT/debootstrap-$suite.log" >&2; return 1; }
  printf 'deb %s %s main\ndeb %s %s-updates main\ndeb %s %s-security main\n' \
    "$uri" "$suite" "$uri" "$suite" "$security" "$suite" >"$root/etc/apt/sources.list"
  in_root "$root" apt-get update -qq >&2
  in_root "$root" apt-get -y -qq dist-upgrade >/dev/null
  [ $# -eq 0 ] || in_root "$root" apt-get -y -qq install --no-install-recommends "$@" >/dev/null
  touch "$root/.ready"
  printf '%s\n' "$root"
}

# The build root of the packages: BUILD_SUITE with the build's packages and
# its own wx in /opt/wx, built from the same sources and patches as the
# machine's, with the symbol floor header. Prints the root.
# What the build root is made of: its packages, the wx sources' suite, the
# wx build's options and patches, the symbol floor, and how it is built.
build_root_inputs() {
  printf '%s\n' "${BUILD_ROOT_PACKAGES[@]}" "wx $WX_SUITE $(options_key)" \
    "floor $(sha256sum <"$SYMBOL_FLOOR_HEADER" | cut -c1-12)" "$(declare -f build_root)"
}

build_root_path() {
  local inputs
  mapfile -t inputs < <(build_root_inputs)
  root_path "$BUILD_SUITE" "${inputs[@]}"
}

build_root() {
  local root work="$CACHE_ROOT/work"
  root=$(build_root_path)
  [ -f "$root/.ready" ] && { printf '%s\n' "$root"; return 0; }
  log "making the build root $root"
  if [ ! -d "$root" ]; then
    # The root of the build's packages becomes the build root, known by
    # the wx build it holds too.
    local made
    made=$(make_root "$BUILD_SUITE" "${BUILD_ROOT_PACKAGES[@]}")
    rm -f "$made/.ready"
    mv "$made" "$root"
  fi
  fetch_sources "$work"
  local version
  version=$(source_version "$work")
  version_ok "$version" || { log "wxwidgets3.2 $version is older than $WX_MIN_VERSION"; return 1; }
  unpack_sources "$work"
  rm -rf "$root/usr/src/wx"
  cp -a "$work/wx" "$root/usr/src/wx"
  install -D -m 0644 "$SYMBOL_FLOOR_HEADER" "$root/usr/local/include/qv/symbol_floor.h"
  log "building wxWidgets in the build root (about 11 minutes on 2 cores)"
  # shellcheck disable=SC2016 # expanded by the root's shell
  in_root "$root" bash -euc '
    mkdir -p /usr/src/wx-build && cd /usr/src/wx-build
    export CFLAGS="-O2 -include /usr/local/include/qv/symbol_floor.h" CXXFLAGS="-O2 -include /usr/local/include/qv/symbol_floor.h"
    /usr/src/wx/configure --prefix=/opt/wx "$@" >configure.log 2>&1 || { tail -n 40 configure.log; exit 1; }
    make -j"$(nproc)" >make.log 2>&1 || { tail -n 40 make.log; exit 1; }
    make install >install.log 2>&1 || { tail -n 40 install.log; exit 1; }
  ' wx "${WX_OPTIONS[@]}" >&2
  # wx-config links to its configuration by the root's own absolute path.
  if ! in_root "$root" test -x /opt/wx/bin/wx-config ||
     ! grep -rqs '#define wxUSE_WEBREQUEST_CURL 1' "$root/opt/wx/lib/wx/include"; then
    log "the build root's wx has no libcurl web requests"
    return 1
  fi
  rm -rf "$root/usr/src/wx" "$root/usr/src/wx-build" "$work/wx"
  echo "$version" >"$root/opt/wx/source-version"
  touch "$root/.ready"
  printf '%s\n' "$root"
}

# Build roots made of other inputs than the current one are of no more use.
prune_build_roots() {
  local current=$1 other
  for other in "$CACHE_ROOT/root-$BUILD_SUITE"-*; do
    [ "$other" = "$current" ] || [ ! -L "$other/opt/wx/bin/wx-config" ] || rm -rf "$other"
  done
  for other in "$CACHE_ROOT"/wx-shared-*; do
    [ "$other" = "$CACHE_ROOT/wx-shared-${current##*/}" ] || rm -rf "$other"
  done
}

# shared_wx ROOT: the build root's wx, which the packages are built with,
# serves the machine's builds too (one toolkit build for both: the same
# sources and patches, and static libraries that any newer system links).
# They reach it through a wx-config that names its prefix as seen from out
# here. Prints that prefix.
shared_wx() {
  local root=$1 prefix config
  prefix="$CACHE_ROOT/wx-shared-${root##*/}"
  config=$root$(readlink "$root/opt/wx/bin/wx-config")
  mkdir -p "$prefix/bin"
  printf '#!/bin/sh\n# The build root'"'"'s wx, from outside the root.\nexec "%s" --prefix="%s" "$@"\n' \
    "$config" "$root/opt/wx" >"$prefix/bin/wx-config"
  chmod 755 "$prefix/bin/wx-config"
  printf '%s\n' "$prefix"
}

# with_archives COMMAND...: COMMAND alone with the roots' archive cache,
# whose apt runs would refuse one another.
with_archives() {
  mkdir -p "$DEBS"
  ( flock 8; "$@" ) 8>"$DEBS.lock"
}

# The cached root asked for by --root SUITE or --build-root, made by a
# bootstrap run with the network.
ready_root() {
  [ -f "$1/.ready" ] || { log "no root $1: run scripts/bootstrap.sh"; return 1; }
  printf '%s\n' "$1"
}

# The language tests start the wizard under a Russian locale.
generate_locales() {
  locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && return 0
  log "generating the ru_RU.UTF-8 locale"
  localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 >&2
}

# The machine's own wx, from the cache when it holds a good one; prints
# its prefix. Its work directory is its own: the build root's wx may be
# built at the same time.
machine_wx() {
  local link
  link="$CACHE_ROOT/wx-current-$(options_key)"
  if [ -L "$link" ] && prefix_is_good "$(readlink -f "$link")"; then
    readlink -f "$link"
    return 0
  fi
  local work="$CACHE_ROOT/work-machine"
  fetch_sources "$work"
  local version
  version=$(source_version "$work")
  version_ok "$version" || { log "wxwidgets3.2 $version is older than $WX_MIN_VERSION"; return 1; }
  local prefix
  prefix="$CACHE_ROOT/wx-$version-$(options_key)"
  if ! prefix_is_good "$prefix"; then
    unpack_sources "$work"
    build_wx "$work" "$prefix"
  fi
  ln -sfn "$prefix" "$link"
  rm -rf "$work/build" "$work/wx"
  log "the machine's wx is ready"
  printf '%s\n' "$prefix"
}

# The bare Debian roots that the tests try the packages on.
test_roots() {
  local suite
  for suite in "${TRY_SUITES[@]}"; do with_archives make_root "$suite" >/dev/null; done
  log "the Debian roots are ready"
}

# The build root with its wx; its packages come first, while the archive
# cache is this run's alone, and its wx builds while the other roots are
# made. Prints the shared wx prefix.
build_root_wx() {
  local root
  root=$(build_root_path)
  [ -f "$root/.ready" ] || with_archives make_root "$BUILD_SUITE" "${BUILD_ROOT_PACKAGES[@]}" >/dev/null
  root=$(build_root)
  prune_build_roots "$root"
  log "the build root and its wx are ready"
  shared_wx "$root"
}

# bootstrap.sh [--tier run|test]: "run" prepares what building the wizard
# and running its demo need; "test", the default, everything the tests need
# besides (their packages, the Russian locale, the Debian roots and the
# build root of the packages). Prints the prefix of the wx that the
# machine's builds use: the build root's where there is one, which the test
# tier makes; else the run tier builds the machine's own.
main() {
  if [ "${1:-}" = --sandbox-layer ]; then
    local layer
    layer="$CACHE_ROOT/sandbox-layer-$(sandbox_layer_key)"
    [ -f "$layer/ready" ] || { log "no sandbox layer for the machine's packages: run scripts/bootstrap.sh"; exit 1; }
    printf '%s\n' "$layer/upper"
    return 0
  fi
  local tier=test
  case ${1:-} in
    --root) ready_root "$(root_path "$2")"; return ;;
    --build-root) ready_root "$(build_root_path)"; return ;;
    --in-root) shift; in_root "$@"; return ;;
    --archive-cache) printf '%s\n' "$DEBS"; return ;;
    --tier) tier=$2 ;;
  esac
  case $tier in run | test) ;; *) log "unknown tier $tier (run or test)"; return 2 ;; esac
  # One bootstrap at a time makes what the cache holds (a package build and
  # the demo may start together).
  mkdir -p "$CACHE_ROOT"
  exec 9>"$CACHE_ROOT/.lock"
  flock 9
  install_packages "${RUN_PACKAGES[@]}"
  if [ "$tier" = test ]; then
    install_packages "${TEST_PACKAGES[@]}"
    generate_locales
  fi
  log "the machine's packages are ready"
  # The layer and the roots wait on the network and the disk far more than
  # on the processors: they are made while wx builds.
  local beside
  { sandbox_layer; log "the sandbox's layer is ready"; [ "$tier" = run ] || test_roots; } >&2 &
  beside=$!
  if [ "$tier" = test ] || [ -f "$(build_root_path)/.ready" ]; then
    build_root_wx
  else
    machine_wx
  fi
  wait "$beside" || { log "the sandbox's layer or a Debian root could not be made (see above)"; return 1; }
}

main "$@"

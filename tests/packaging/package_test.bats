#!/usr/bin/env bats
# Checks the .deb and .rpm that scripts/package.sh made: contents, the
# dependencies computed from the executable, the marks of a demonstration
# package (the build carries the demo's qvverify), lintian and rpmlint, and
# the .deb installed in the sandbox, started the way its desktop entry
# starts it, from another directory than its own. Also configures release
# builds, which refuse the demo's qvverify, with the machine's toolkit.
# Usage (inside the sandbox, which sets QV_SANDBOX_STATE):
#   QV_PACKAGES_BUILD=DIR QV_BINARY_DIR=DIR run_in_sandbox.sh bats package_test.bats
# QV_PACKAGES_BUILD is the packages' build (scripts/package.sh), QV_BINARY_DIR
# the machine's build, whose toolkit the release builds take. Both come in
# the environment: bats hands no arguments on to the tests. The tests run
# in order: the installed wizard needs the installation before it.

# shellcheck source=../../scripts/shell_helpers.sh
. "$BATS_TEST_DIRNAME/../../scripts/shell_helpers.sh"

setup_file() {
  build=${QV_PACKAGES_BUILD:?the packages build, QV_PACKAGES_BUILD, is not set}
  machine_build=${QV_BINARY_DIR:?the machine build, QV_BINARY_DIR, is not set}
  source=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
  out=${QV_SANDBOX_STATE:?run it in tests/sandbox/run_in_sandbox.sh}/packages
  mkdir -p "$out"
  deb=$(qv_deb_file "$build")
  rpm=$(ls "$build"/packages/*.rpm)
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  floor=$(sed -n 's/^QV_GLIBC_FLOOR:INTERNAL=//p' "$build/CMakeCache.txt")
  wx_config=$(sed -n 's/^QV_WX_CONFIG:[A-Z]*=//p' "$machine_build/CMakeCache.txt")
  export build source out deb rpm version floor wx_config

  # The qvverify files that release builds are given: the demo's, the same
  # through a link, and a maker's stand-in from outside tests/.
  work=$BATS_FILE_TMPDIR/release
  mkdir "$work"
  demo_verifier=$source/tests/sandbox/demo/qvverify
  ln -s "$demo_verifier" "$work/linked-qvverify"
  printf '#!/bin/sh\nexit 0\n' >"$work/qvverify"
  chmod +x "$work/qvverify"
  export work demo_verifier
}

teardown_file() {
  # The wizard that the test of its window started.
  if [ -f "$BATS_FILE_TMPDIR/wizard.pid" ]; then
    kill "$(<"$BATS_FILE_TMPDIR/wizard.pid")" 2>/dev/null || true
  fi
}

app=./usr/lib/quenvar-master
entry=/usr/share/applications/ru.quenvar.QuenvarMaster.desktop
in_tests="lies in the source tree's tests/"

flat() { tr '\n' ' ' | tr -s ' '; }
deb_field() { dpkg-deb -f "$deb" "$1"; }
# rpm warns of the missing signature on stderr.
rpm_query() { rpm -qp "$@" "$rpm" 2>/dev/null; }

@test "deb holds the wizard, its scripts, catalogs, desktop entry, metainfo and icons" {
  deb_files=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for path in "$app/qvmaster" "$app/install_browser_linux.sh" "$app/qvverify" "$app/qvmaster-root-install" \
    "$app/qvmaster-root-browser" \
    "$app/ru/LC_MESSAGES/qvmaster.mo" ./usr/share/polkit-1/actions/ru.quenvar.QuenvarMaster.policy \
    ./usr/share/locale/ru/LC_MESSAGES/qvmaster.mo ./usr/share/applications/ru.quenvar.QuenvarMaster.desktop \
    ./usr/share/metainfo/ru.quenvar.QuenvarMaster.metainfo.xml \
    ./usr/share/icons/hicolor/16x16/apps/ru.quenvar.QuenvarMaster.png \
    ./usr/share/icons/hicolor/48x48/apps/ru.quenvar.QuenvarMaster.png \
    ./usr/share/icons/hicolor/scalable/apps/ru.quenvar.QuenvarMaster.svg; do
    grep -qxF "$path" <<<"$deb_files" || { echo "deb lacks $path"; false; }
  done
}

@test "deb depends on libgtk-3-0" {
  depends=$(deb_field Depends)
  grep -qF libgtk-3-0 <<<"$depends"
}

@test "deb depends on libcurl4" {
  depends=$(deb_field Depends)
  grep -qF libcurl4 <<<"$depends"
}

@test "deb depends on pkexec or policykit-1" {
  depends=$(deb_field Depends)
  grep -qF 'pkexec | policykit-1' <<<"$depends"
}

# The C++ runtime is linked in.
@test "deb does not depend on libstdc++ or libgcc" {
  depends=$(deb_field Depends)
  run grep 'libstdc++\|libgcc' <<<"$depends"
  echo "$output"
  [ "$status" -eq 1 ]
}

@test "rpm requires libgtk-3.so.0" {
  requires=$(rpm_query --requires)
  grep -qxF 'libgtk-3.so.0()(64bit)' <<<"$requires"
}

@test "rpm requires libcurl.so.4" {
  requires=$(rpm_query --requires)
  grep -qxF 'libcurl.so.4()(64bit)' <<<"$requires"
}

@test "rpm requires polkit" {
  requires=$(rpm_query --requires)
  grep -qxF polkit <<<"$requires"
}

# Libraries by their sonames alone: no symbol versions that only Debian's
# builds of them define, no C++ runtime; the C library's floor, whose
# version names every glibc shares. (/bin/sh runs the scriptlets that the
# build root's CPack writes, empty.)
@test "rpm requires the C library's floor that the build states" {
  requires=$(rpm_query --requires)
  echo "floor: $floor"
  grep -qxF "libc.so.6(GLIBC_$floor)(64bit)" <<<"$requires"
}

@test "rpm requires only sonames, package names and rpm's own features" {
  requires=$(rpm_query --requires)
  run grep -vE '^([^ ()]+\.so[.0-9]*\(\)\(64bit\)|libc\.so\.6\(GLIBC_[0-9.]+\)\(64bit\)|polkit|tar|bash|/bin/sh|rpmlib\(.*)$' \
    <<<"$requires"
  echo "$output"
  [ "$status" -eq 1 ]
}

@test "rpm does not require libstdc++ or libgcc" {
  requires=$(rpm_query --requires)
  run grep 'libstdc++\|libgcc' <<<"$requires"
  echo "$output"
  [ "$status" -eq 1 ]
}

@test "rpm holds the wizard" {
  rpm_files=$(rpm_query -l)
  grep -qx /usr/lib/quenvar-master/qvmaster <<<"$rpm_files"
}

@test "rpm holds qvverify, the root programs and their polkit actions" {
  rpm_files=$(rpm_query -l)
  for path in /usr/lib/quenvar-master/qvverify /usr/lib/quenvar-master/qvmaster-root-install \
    /usr/lib/quenvar-master/qvmaster-root-browser \
    /usr/share/polkit-1/actions/ru.quenvar.QuenvarMaster.policy; do
    grep -qxF "$path" <<<"$rpm_files" || { echo "rpm lacks $path"; false; }
  done
}

# pkexec asks for the wizard's own action of each root program where the
# package puts it (by its path: polkit 0.105 knows no other key); each
# prompt says what that program installs.
@test "each root program has a polkit action of its own that asks for an administrator and says what it installs" {
  dpkg-deb -x "$deb" "$BATS_TEST_TMPDIR/deb"
  policy=$BATS_TEST_TMPDIR/deb/usr/share/polkit-1/actions/ru.quenvar.QuenvarMaster.policy
  xmllint --noout "$policy"
  [ "$(xmllint --xpath 'count(//action)' "$policy")" = 2 ]
  local case id program says action
  for case in "install qvmaster-root-install installs Quenvar CSP" \
    "install-browser qvmaster-root-browser installs a browser with GOST-TLS"; do
    read -r id program says <<<"$case"
    action="//action[@id='ru.quenvar.QuenvarMaster.$id']"
    [ "$(xmllint --xpath "string($action/annotate[@key='org.freedesktop.policykit.exec.path'])" "$policy")" = \
      "/usr/lib/quenvar-master/$program" ]
    for answer in allow_any allow_inactive allow_active; do
      [ "$(xmllint --xpath "string($action/defaults/$answer)" "$policy")" = auth_admin ]
    done
    [[ $(xmllint --xpath "string($action/message[not(@xml:lang)])" "$policy") == *"$says"* ]]
    [[ $(xmllint --xpath "string($action/message[@xml:lang='ru'])" "$policy") == *"устанавливает"* ]]
  done
}

# The demo's qvverify accepts any archive that its server vouches for: the
# packages that carry it sort below the release and say what they are.
@test "the scripts find the deb by the build's name for it" {
  [ "$(ls "$build"/packages/*.deb)" = "$deb" ]
}

@test "deb file named for a demonstration" {
  [[ ${deb##*/} == *"_${version}~demo_"* ]]
}

@test "rpm file named for a demonstration" {
  [[ ${rpm##*/} == *"-${version}~demo-"* ]]
}

@test "deb version is the build's version marked ~demo" {
  deb_version=$(deb_field Version)
  echo "deb version: $deb_version, build's version: $version"
  [ "$deb_version" = "${version}~demo" ]
}

@test "deb version sorts below the release" {
  deb_version=$(deb_field Version)
  dpkg --compare-versions "$deb_version" lt "$version"
}

@test "rpm version is the build's version marked ~demo" {
  rpm_version=$(rpm_query --qf '%{VERSION}')
  echo "rpm version: $rpm_version, build's version: $version"
  [ "$rpm_version" = "${version}~demo" ]
}

@test "rpm version sorts below the release" {
  rpm_version=$(rpm_query --qf '%{VERSION}')
  [ "$(rpm --eval "%{lua: print(rpm.vercmp('$rpm_version', '$version'))}")" = -1 ]
}

@test "deb description says it is a demonstration build, not for users" {
  deb_description=$(deb_field Description | flat)
  for phrase in "(demonstration build, not for users)" "qvverify it carries is a demonstration stand-in" \
    "Do not install this package on users' machines."; do
    grep -qF "$phrase" <<<"$deb_description" || { echo "deb description lacks: $phrase"; false; }
  done
}

@test "rpm description says it is a demonstration build, not for users" {
  rpm_description=$(rpm_query --qf '%{SUMMARY}\n%{DESCRIPTION}' | flat)
  for phrase in "(demonstration build, not for users)" "qvverify it carries is a demonstration stand-in" \
    "Do not install this package on users' machines."; do
    grep -qF "$phrase" <<<"$rpm_description" || { echo "rpm description lacks: $phrase"; false; }
  done
}

@test "lintian reports no error" {
  run lintian --fail-on error "$deb"
  printf '%s\n' "$output" | tee "$out/lintian.log"
  [ "$status" -eq 0 ]
}

# What rpmlint may report is in packaging/rpmlint.toml, each with its reason.
@test "rpmlint reports nothing beyond the explained findings" {
  run rpmlint -c "$source/packaging/rpmlint.toml" "$rpm"
  printf '%s\n' "$output" | tee "$out/rpmlint.log"
  [[ $output == *" 0 errors, 0 warnings"* ]]
}

# Installed in the sandbox's overlays; pkexec's package is not to be had here.
@test "the .deb installs" {
  run dpkg -i --force-depends "$deb"
  printf '%s\n' "$output" | tee "$out/dpkg.log"
  [ "$status" -eq 0 ]
}

@test "the installed entry needs no working directory of its own" {
  path=$(sed -n 's/^Path=//p' "$entry")
  [ -z "$path" ]
}

@test "the installed wizard, started as its entry starts it, opens its window" {
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  # Descriptor 3 is bats's own: a wizard holding it would keep bats waiting.
  # shellcheck disable=SC2086 # the Exec line is split into words as a menu does
  (cd / && exec $exec_line) >"$out/wizard.log" 2>&1 3>&- &
  pid=$!
  echo "$pid" >"$BATS_FILE_TMPDIR/wizard.pid"
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  echo "$window" >"$BATS_FILE_TMPDIR/wizard.window"
  [ -n "$window" ]
}

@test "the installed wizard's window is titled Quenvar Master" {
  window=$(cat "$BATS_FILE_TMPDIR/wizard.window")
  [ -n "$window" ] || skip "the wizard opened no window"
  [ "$(xdotool getwindowname "$window")" = "Quenvar Master" ]
}

# A release configures only with a qvverify from outside tests/; the real
# path decides, whatever link leads there.
release() {
  local dir=$work/$1
  shift
  cmake -S "$source" -B "$dir" -DQV_WX_CONFIG="$wx_config" -DQV_RELEASE=ON "$@" >"$dir.log" 2>&1
}

# refused NAME REASON OPTION...: the configuration fails, saying REASON
# (in CMake's message, wrapped at any space).
refused() {
  local name=$1 reason=$2
  shift 2
  ! release "$name" "$@" && flat <"$work/$name.log" | grep -qF "$reason"
}

@test "a release refuses the demo's qvverify" {
  refused demo "$in_tests" -DQV_VERIFIER="$demo_verifier"
}

@test "a release refuses the demo's qvverify through a link" {
  refused linked "$in_tests" -DQV_VERIFIER="$work/linked-qvverify"
}

@test "a release refuses the demo's qvverify through .." {
  refused dotdot "$in_tests" -DQV_VERIFIER="$source/packaging/../tests/sandbox/demo/qvverify"
}

@test "a release refuses no qvverify" {
  refused none "QV_VERIFIER is not set" -DQV_VERIFIER=
}

@test "a release refuses a qvverify that is not there" {
  refused missing "is not a file" -DQV_VERIFIER="$work/missing"
}

@test "a release configures with a qvverify from elsewhere" {
  release maker -DQV_VERIFIER="$work/qvverify" || { cat "$work/maker.log"; false; }
}

@test "the release's deb has the plain version" {
  [ "$(qv_deb_file "$work/maker")" = "$work/maker/packages/quenvar-master_${version}_$(dpkg --print-architecture).deb" ]
}

@test "the release's packages have the plain version" {
  grep -qxF "set(CPACK_PACKAGE_VERSION \"$version\")" "$work/maker/CPackConfig.cmake"
}

@test "the release's packages claim no demonstration" {
  run grep demonstration "$work/maker/CPackConfig.cmake"
  echo "$output"
  [ "$status" -eq 1 ]
}

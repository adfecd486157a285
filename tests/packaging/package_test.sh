#!/usr/bin/env bash
# Checks the .deb and .rpm that scripts/package.sh made: contents, the
# dependencies computed from the executable, the marks of a demonstration
# package (the build carries the demo's qvverify), lintian and rpmlint, and
# the .deb installed in the sandbox, started the way its desktop entry
# starts it, from another directory than its own. Also configures release
# builds, which refuse the demo's qvverify, with the machine's toolkit.
# Usage (inside the sandbox): package_test.sh PACKAGES_BUILD MACHINE_BUILD
set -u
build=$1
machine_build=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
out=$QV_SANDBOX_STATE/packages
mkdir -p "$out"

# shellcheck source=../harness/expect.sh
. "$(dirname "$0")/../harness/expect.sh"
# shellcheck source=../../scripts/shell_helpers.sh
. "$(dirname "$0")/../../scripts/shell_helpers.sh"

deb=$(qv_deb_file "$build")
rpm=$(ls "$build"/packages/*.rpm)
fails() { ! "$@"; }

app=./usr/lib/quenvar-master
deb_files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in "$app/qvmaster" "$app/install_browser_linux.sh" "$app/qvverify" "$app/ru/LC_MESSAGES/qvmaster.mo" \
  ./usr/share/locale/ru/LC_MESSAGES/qvmaster.mo ./usr/share/applications/ru.quenvar.QuenvarMaster.desktop \
  ./usr/share/metainfo/ru.quenvar.QuenvarMaster.metainfo.xml \
  ./usr/share/icons/hicolor/16x16/apps/ru.quenvar.QuenvarMaster.png \
  ./usr/share/icons/hicolor/48x48/apps/ru.quenvar.QuenvarMaster.png \
  ./usr/share/icons/hicolor/scalable/apps/ru.quenvar.QuenvarMaster.svg; do
  expect "deb holds $path" grep -qxF "$path" <<<"$deb_files"
done

depends=$(dpkg-deb -f "$deb" Depends)
for package in libgtk-3-0 libcurl4 'pkexec | policykit-1'; do
  expect "deb depends on $package" grep -qF "$package" <<<"$depends"
done
# The C++ runtime is linked in.
expect "deb does not depend on libstdc++" fails grep -q 'libstdc++\|libgcc' <<<"$depends"
requires=$(rpm -qp --requires "$rpm" 2>/dev/null)
for capability in 'libgtk-3.so.0()(64bit)' 'libcurl.so.4()(64bit)' polkit; do
  expect "rpm requires $capability" grep -qxF "$capability" <<<"$requires"
done
# Libraries by their sonames alone: no symbol versions that only Debian's
# builds of them define, no C++ runtime; the C library's floor, whose
# version names every glibc shares. (/bin/sh runs the scriptlets that the
# build root's CPack writes, empty.)
floor=$(sed -n 's/^QV_GLIBC_FLOOR:INTERNAL=//p' "$build/CMakeCache.txt")
expect "rpm requires the C library's floor, $floor" grep -qxF "libc.so.6(GLIBC_$floor)(64bit)" <<<"$requires"
expect "rpm requires only sonames, package names and rpm's own features" \
  fails grep -vE '^([^ ()]+\.so[.0-9]*\(\)\(64bit\)|libc\.so\.6\(GLIBC_[0-9.]+\)\(64bit\)|polkit|tar|bash|/bin/sh|rpmlib\(.*)$' <<<"$requires"
expect "rpm does not require libstdc++" fails grep -q 'libstdc++\|libgcc' <<<"$requires"
rpm_files=$(rpm -qpl "$rpm" 2>/dev/null)
for path in /usr/lib/quenvar-master/qvmaster /usr/lib/quenvar-master/qvverify; do
  expect "rpm holds $path" grep -qx "$path" <<<"$rpm_files"
done

# The demo's qvverify accepts any archive that its server vouches for: the
# packages that carry it sort below the release and say what they are.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
flat() { tr '\n' ' ' | tr -s ' '; }
expect "the scripts find the deb by the build's name for it" test "$(ls "$build"/packages/*.deb)" = "$deb"
expect "deb file named for a demonstration" grep -qF "_${version}~demo_" <<<"${deb##*/}"
expect "rpm file named for a demonstration" grep -qF -- "-${version}~demo-" <<<"${rpm##*/}"
deb_version=$(dpkg-deb -f "$deb" Version)
expect "deb version $deb_version is ${version}~demo" test "$deb_version" = "${version}~demo"
expect "deb version sorts below the release" dpkg --compare-versions "$deb_version" lt "$version"
rpm_version=$(rpm -qp --qf '%{VERSION}' "$rpm" 2>/dev/null)
expect "rpm version $rpm_version is ${version}~demo" test "$rpm_version" = "${version}~demo"
expect "rpm version sorts below the release" \
  test "$(rpm --eval "%{lua: print(rpm.vercmp('$rpm_version', '$version'))}")" = -1
deb_description=$(dpkg-deb -f "$deb" Description | flat)
rpm_description=$(rpm -qp --qf '%{SUMMARY}\n%{DESCRIPTION}' "$rpm" 2>/dev/null | flat)
for phrase in "(demonstration build, not for users)" "qvverify it carries is a demonstration stand-in" \
  "Do not install this package on users' machines."; do
  expect "deb description says: $phrase" grep -qF "$phrase" <<<"$deb_description"
  expect "rpm description says: $phrase" grep -qF "$phrase" <<<"$rpm_description"
done

lintian --fail-on error "$deb" >"$out/lintian.log" 2>&1
expect "lintian reports no error" test $? = 0 || cat "$out/lintian.log"
# What rpmlint may report is in packaging/rpmlint.toml, each with its reason.
rpmlint -c "$source/packaging/rpmlint.toml" "$rpm" >"$out/rpmlint.log" 2>&1
expect "rpmlint reports nothing beyond the explained findings" grep -q ' 0 errors, 0 warnings' "$out/rpmlint.log" ||
  cat "$out/rpmlint.log"

# Installed in the sandbox's overlays; pkexec's package is not to be had here.
expect "the .deb installs" dpkg -i --force-depends "$deb" >"$out/dpkg.log" 2>&1
entry=/usr/share/applications/ru.quenvar.QuenvarMaster.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
expect "the entry needs no working directory of its own" test -z "$(sed -n 's/^Path=//p' "$entry")"
# shellcheck disable=SC2086 # the Exec line is split into words as a menu does
(cd / && exec $exec_line) >"$out/wizard.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
expect "the installed wizard opens its window" test -n "$window"
[ -n "$window" ] && expect "titled Quenvar Master" test "$(xdotool getwindowname "$window")" = "Quenvar Master"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# A release configures only with a qvverify from outside tests/; the real
# path decides, whatever link leads there.
wx_config=$(sed -n 's/^QV_WX_CONFIG:[A-Z]*=//p' "$machine_build/CMakeCache.txt")
work=$(mktemp -d)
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
in_tests="lies in the source tree's tests/"
demo_verifier=$source/tests/sandbox/demo/qvverify
ln -s "$demo_verifier" "$work/linked-qvverify"
printf '#!/bin/sh\nexit 0\n' >"$work/qvverify"
chmod +x "$work/qvverify"
expect "a release refuses the demo's qvverify" refused demo "$in_tests" -DQV_VERIFIER="$demo_verifier"
expect "a release refuses the demo's qvverify through a link" refused linked "$in_tests" -DQV_VERIFIER="$work/linked-qvverify"
expect "a release refuses the demo's qvverify through .." \
  refused dotdot "$in_tests" -DQV_VERIFIER="$source/packaging/../tests/sandbox/demo/qvverify"
expect "a release refuses no qvverify" refused none "QV_VERIFIER is not set" -DQV_VERIFIER=
expect "a release refuses a qvverify that is not there" refused missing "is not a file" -DQV_VERIFIER="$work/missing"
expect "a release configures with a qvverify from elsewhere" release maker -DQV_VERIFIER="$work/qvverify" ||
  cat "$work/maker.log"
expect "the release's deb has the plain version" \
  test "$(qv_deb_file "$work/maker")" = "$work/maker/packages/quenvar-master_${version}_$(dpkg --print-architecture).deb"
expect "the release's packages have the plain version" \
  grep -qxF "set(CPACK_PACKAGE_VERSION \"$version\")" "$work/maker/CPackConfig.cmake"
expect "the release's packages claim no demonstration" fails grep -q demonstration "$work/maker/CPackConfig.cmake"

expect_summary

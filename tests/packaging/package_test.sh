#!/usr/bin/env bash
# Builds the .deb and .rpm of the wizard and checks them: contents,
# dependencies computed from the executable, lintian, and the .deb installed
# in the sandbox, started the way its desktop entry starts it, from another
# directory than its own.
# Usage (inside the sandbox): package_test.sh BUILD_DIR
set -u
build=$1
passed=0
failed=0
out=$QV_SANDBOX_STATE/packages
mkdir -p "$out"

expect() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}

cpack -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
rpm=$(ls "$out"/*.rpm)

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
for package in libgtk-3-0 libcurl4 pkexec; do
  expect "deb depends on $package" grep -q "$package" <<<"$depends"
done
requires=$(rpm -qp --requires "$rpm" 2>/dev/null)
for capability in 'libgtk-3.so.0' 'libcurl.so.4' polkit; do
  expect "rpm requires $capability" grep -q "$capability" <<<"$requires"
done
rpm_files=$(rpm -qpl "$rpm" 2>/dev/null)
for path in /usr/lib/quenvar-master/qvmaster /usr/lib/quenvar-master/qvverify; do
  expect "rpm holds $path" grep -qx "$path" <<<"$rpm_files"
done

lintian --fail-on error "$deb" >"$out/lintian.log" 2>&1
expect "lintian reports no error" test $? = 0 || cat "$out/lintian.log"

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

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

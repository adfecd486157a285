#!/usr/bin/env bats
# What the packaged executable asks of a system, by its dynamic symbol
# versions: nothing of the C++ runtime or libgcc (they are linked in), and
# no symbol of the C library newer than the floor. The executable is the
# one in the .deb that the tests install. A second executable, linked on
# the build machine against its newer libraries, must be refused: so the
# test shows that it tells.
#   QV_GLIBC_FLOOR=FLOOR QV_PACKAGE=DEB QV_QVMASTER=REFUSED_EXECUTABLE bats symbol_floor_test.bats
# (in the environment, as bats hands no arguments on to the tests; the
# refused executable is the machine build's own qvmaster).

setup_file() {
  : "${QV_GLIBC_FLOOR:?the floor, QV_GLIBC_FLOOR, is not set}"
  : "${QV_QVMASTER:?the executable to refuse, QV_QVMASTER, is not set}"
  dpkg-deb -x "${QV_PACKAGE:?the .deb, QV_PACKAGE, is not set}" "$BATS_FILE_TMPDIR/deb"
}

executable() { echo "$BATS_FILE_TMPDIR/deb/usr/lib/quenvar-master/qvmaster"; }
root_programs() {
  echo "$BATS_FILE_TMPDIR/deb/usr/lib/quenvar-master/qvmaster-root-install"
  echo "$BATS_FILE_TMPDIR/deb/usr/lib/quenvar-master/qvmaster-root-browser"
}

# Debian 10's libcurl, and that of the systems built on it (Astra Linux
# 1.7): the oldest the package must install on.
curl_floor=7.64.0

# breaches EXECUTABLE: each needed symbol version beyond the floor, with its
# symbol, one a line. Fails when objdump cannot read EXECUTABLE, which
# would otherwise read as no breach at all.
breaches() {
  local symbols
  symbols=$(objdump -T "$1") || return
  awk -v floor="$QV_GLIBC_FLOOR" '
    function newer(version,   a, b, n, i) {
      n = split(version, a, "."); split(floor, b, ".")
      for (i = 1; i <= n; i++) if (a[i] + 0 != b[i] + 0) return a[i] + 0 > b[i] + 0
      return 0
    }
    # The version column reads "(GLIBC_2.29)" or "GLIBC_2.29" by binutils
    # release.
    /\*UND\*/ && match($0, /(GLIBCXX|CXXABI|GCC|GLIBC)_[0-9.]+/) {
      version = substr($0, RSTART, RLENGTH)
      family = version; sub(/_.*/, "", family)
      number = version; sub(/^[A-Z]+_/, "", number)
      if (family != "GLIBC" || newer(number)) print version, $NF
    }' <<<"$symbols"
}

# The newest C library version that EXECUTABLE needs.
newest() {
  objdump -T "$1" | grep -o 'GLIBC_[0-9.]*' | sort -u -V | tail -n 1
}

@test "the .deb holds the executable" {
  [ -x "$(executable)" ]
}

@test "the packaged executable needs nothing beyond the C library's floor and no C++ runtime" {
  found=$(breaches "$(executable)")
  # In the test's report always, on descriptor 3 as bats asks.
  echo "# the packaged executable needs at most $(newest "$(executable)") (floor: GLIBC_$QV_GLIBC_FLOOR)" >&3
  printf '%s\n' "$found"
  [ -z "$found" ]
}

@test "the packaged root programs need nothing beyond the C library's floor and no C++ runtime" {
  local program
  while read -r program; do
    found=$(breaches "$program")
    printf '%s: %s\n' "$program" "$found"
    [ -z "$found" ]
  done < <(root_programs)
}

# The .deb's libcurl4 requirements, computed from the symbols the
# executable imports, each met by the floor's version.
@test "the .deb's libcurl requirement is met by Debian 10's libcurl" {
  needs=$(dpkg-deb -f "$QV_PACKAGE" Depends | tr ',|' '\n' | grep -E '^ *libcurl4( |$)' || true)
  [ -n "$needs" ]
  unmet=$(while read -r _ relation version; do
    [ -z "$relation" ] || dpkg --compare-versions "$curl_floor" "${relation#(}" "${version%)}" ||
      echo "libcurl4 $relation $version"
  done <<<"$needs")
  printf '%s\n' "$unmet"
  [ -z "$unmet" ]
}

# Both kinds of need: the build machine's glibc is newer than the floor,
# and its C++ runtime is linked dynamically.
@test "an executable linked on the build machine is refused for its glibc" {
  refusal=$(breaches "$QV_QVMASTER")
  grep -q '^GLIBC_' <<<"$refusal"
}

@test "an executable linked on the build machine is refused for its C++ runtime" {
  refusal=$(breaches "$QV_QVMASTER")
  grep -q '^GLIBCXX_' <<<"$refusal"
}

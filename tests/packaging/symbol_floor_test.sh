#!/usr/bin/env bash
# What the packaged executable asks of a system, by its dynamic symbol
# versions: nothing of the C++ runtime or libgcc (they are linked in), and
# no symbol of the C library newer than the floor. The executable is the
# one in the .deb that the tests install. A second executable, linked on
# the build machine against its newer libraries, must be refused: so the
# test shows that it tells.
#   symbol_floor_test.sh FLOOR DEB REFUSED_EXECUTABLE
set -u
floor=$1
deb=$2
refused=$3

# shellcheck source=../harness/expect.sh
. "$(dirname "$0")/../harness/expect.sh"

# breaches EXECUTABLE: each needed symbol version beyond the floor, with its
# symbol, one a line.
breaches() {
  objdump -T "$1" | awk -v floor="$floor" '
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
    }'
}

# The newest C library version that EXECUTABLE needs.
newest() {
  objdump -T "$1" | grep -o 'GLIBC_[0-9.]*' | sort -u -V | tail -n 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
executable=$work/usr/lib/quenvar-master/qvmaster
expect "the .deb holds the executable" test -x "$executable" || { expect_summary; exit; }

found=$(breaches "$executable")
echo "the packaged executable needs at most $(newest "$executable") (floor: GLIBC_$floor)"
expect "the packaged executable needs nothing beyond GLIBC_$floor and no C++ runtime" test -z "$found" ||
  printf '%s\n' "$found"
# Both kinds of need: the build machine's glibc is newer than the floor,
# and its C++ runtime is linked dynamically.
refusal=$(breaches "$refused")
expect "an executable linked on the build machine is refused for its glibc" grep -q '^GLIBC_' <<<"$refusal"
expect "an executable linked on the build machine is refused for its C++ runtime" grep -q '^GLIBCXX_' <<<"$refusal"
expect_summary

# One run of each benchmark program, checked before its figures count:
# shared by run_benchmarks.sh, which prints the figures, and smoke_test.sh,
# the test command's one short run of each program, whose figures nobody
# checks. The caller sets bench_bin to its build's bench/ directory.
# Each function prints its figures on one line, or says what went wrong on
# stderr and fails; call it as `figures=$(measure_... ...)`.
# shellcheck shell=bash

bench_fail() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# measure_download FILE URL DIR [PAUSE_MS]: one download of URL, which serves
# FILE, into DIR with the wizard's downloader (PAUSE_MS: its first pause
# before a resume). Prints its seconds and peak KiB. The stored copy must
# hold FILE's bytes; it is removed with its run directory.
measure_download() {
  local out seconds peak stored run
  out=$("${bench_bin:?}/download_benchmark" "$2" "$3" ${4:+"$4"}) || bench_fail "the download of $2 failed"
  read -r seconds peak stored <<<"$out"
  run=$(dirname "$stored")
  [[ -f $stored && $(dirname "$run") -ef $3 ]] || bench_fail "no file in a run directory of $3 in \"$out\""
  cmp -s "$1" "$stored" || bench_fail "$stored does not hold the bytes of $1"
  rm -r "$run"
  echo "$seconds $peak"
}

# measure_start PROGRAM: the seconds from PROGRAM's start to its exit once
# its window is painted, and the peak KiB that it prints.
measure_start() {
  local start end peak
  start=$(date +%s.%N)
  peak=$("$1") || bench_fail "$1 failed"
  end=$(date +%s.%N)
  [[ $peak =~ ^[1-9][0-9]*$ ]] || bench_fail "$1 printed \"$peak\", not its peak memory"
  echo "$(echo "$end - $start" | bc) $peak"
}

# installer_output MIB FILE: MIB MiB of 64-byte lines, as an installation
# writes them.
installer_output() {
  head -n $(($1 << 14)) < <(yes "$(printf '%063d' 0)") >"$2"
}

# measure_capture FILE DIR: seconds of the installer's capture of a script
# that writes FILE, and of cat copying FILE into DIR; every byte must have
# arrived.
measure_capture() {
  local out capture cat_seconds captured written same
  out=$("${bench_bin:?}/capture_benchmark" "$1" "$2") || bench_fail "the capture of $1 failed"
  read -r capture cat_seconds captured written same <<<"$out"
  [[ $same = 1 && $captured = "$written" ]] || bench_fail "captured $captured of $written bytes ($out)"
  echo "$capture $cat_seconds"
}

# measure_whole_run_memory: the peak KiB of a whole run of the installed
# wizard (QV_PACKAGE) and of the same-widget window, in the same sandboxed
# user's session (bench/memory/whole_run_memory.py, which leaves them in
# QV_ARTIFACTS_DIR). Both meet the display as they find it: on one where no
# GTK program has run yet, the first pays for the GL drivers.
measure_whole_run_memory() {
  local here figures=${QV_ARTIFACTS_DIR:?}/whole-run-memory out
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  rm -f "$figures"
  "$here/../tests/harness/launch.sh" --caller-display --sandbox --demo --prepare --session-bus \
    "$here/memory/whole_run_memory.py" "${bench_bin:?}/same_widgets" >&2 || bench_fail "the whole run failed"
  out=$(cat "$figures") || bench_fail "the whole run left no figures"
  [[ $out =~ ^[1-9][0-9]*\ [1-9][0-9]*$ ]] || bench_fail "the whole run left \"$out\", not two peaks"
  echo "$out"
}

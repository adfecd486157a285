# Small helpers that the project's shell scripts share, the bootstrap's, the
# sandbox's and the tests' among them. Sourcing this file defines functions
# only: it changes neither options nor traps.
# shellcheck shell=bash

# qv_overlay TARGET LOWER UPPER WORK: mounts over TARGET a writable overlay
# of LOWER (a directory, or several joined by ':', the first on top) whose
# changes go to UPPER; WORK is overlayfs's own scratch space, on UPPER's
# file system.
qv_overlay() {
  mkdir -p "$1" "$3" "$4"
  mount -t overlay overlay -o "lowerdir=$2,upperdir=$3,workdir=$4" "$1"
}

# qv_overlay_in_memory TARGET LOWER SCRATCH: the same with the changes in a
# tmpfs mounted on SCRATCH, which they go with.
qv_overlay_in_memory() {
  mkdir -p "$3"
  mount -t tmpfs -o mode=0755 tmpfs "$3"
  qv_overlay "$1" "$2" "$3/upper" "$3/work"
}

# qv_wait_for SECONDS WHAT COMMAND...: runs COMMAND every 50 ms until it
# succeeds; fails saying what it waited for when SECONDS have passed. A
# COMMAND that sees the wait is in vain may exit itself.
qv_wait_for() {
  local seconds=$1 what=$2 deadline
  shift 2
  # Microseconds, whatever the locale's decimal point.
  deadline=$(( ${EPOCHREALTIME//[!0-9]/} + seconds * 1000000 ))
  until "$@"; do
    if (( ${EPOCHREALTIME//[!0-9]/} > deadline )); then
      echo "${0##*/}: waited $seconds s for $what in vain" >&2
      return 1
    fi
    sleep 0.05
  done
}

# qv_deb_file BUILD: the .deb that the packages' build BUILD makes, by the
# file name that the build writes.
qv_deb_file() {
  printf '%s/packages/%s\n' "$1" "$(<"$1/packaging/deb-file-name")"
}

# qv_start_xvfb GEOMETRY OPTION...: starts an Xvfb on a display that no
# other server holds, learning its number from the server itself; sets
# QV_XVFB_DISPLAY (":N") and QV_XVFB_PID.
qv_start_xvfb() {
  local geometry=$1 fifo number
  shift
  fifo=$(mktemp -u /tmp/qvxvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp "$@" 3>"$fifo" >/dev/null 2>&1 &
  # shellcheck disable=SC2034 # for the caller
  QV_XVFB_PID=$!
  read -r number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { echo "${0##*/}: Xvfb did not start" >&2; return 1; }
  # shellcheck disable=SC2034 # for the caller
  QV_XVFB_DISPLAY=:$number
}

# qv_has_display: whether DISPLAY names a display that answers.
qv_has_display() {
  [ -n "${DISPLAY:-}" ] && xdotool getmouselocation >/dev/null 2>&1
}

# qv_export_test_environment: the settings every test runs with, from the
# file that tests/CMakeLists.txt reads too (KEY=VALUE lines).
qv_export_test_environment() {
  local line
  while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    export "${line?}"
  done <"$(dirname "${BASH_SOURCE[0]}")/../tests/harness/test_environment"
}

# qv_fixture DIR COMMAND...: makes DIR by COMMAND (which writes into DIR)
# unless an earlier call made it; one caller at a time makes it, and the
# others wait for it. The tests' fixtures that every sandbox would make
# alike are made so once (QV_FIXTURE_CACHE) and copied.
qv_fixture() {
  local dir=$1
  shift
  mkdir -p "$(dirname "$dir")"
  (
    flock 9
    [ -f "$dir/.made" ] && exit 0
    rm -rf "$dir"
    mkdir -p "$dir"
    "$@"
    touch "$dir/.made"
  ) 9>"$dir.lock"
}

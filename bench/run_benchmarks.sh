#!/usr/bin/env bash
# Prints the wizard's figures as one Markdown table. Each figure is measured
# side by side with its reference in one run, on a private Xvfb: inside the
# test sandbox, downloads against nginx serving files over TLS on loopback,
# start-up against the wizard's window with no logic and against a bare
# frame, the capture of an installation's output against cat; and in the
# sandboxed user's session, the peak memory of a whole run of the
# installed wizard against the wizard's window with no logic.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
bench_bin=$root/build/normal/bench
# shellcheck source=measure.sh
. "$root/bench/measure.sh"
# shellcheck source=../scripts/shell_helpers.sh
. "$root/scripts/shell_helpers.sh"

if [ "${QV_IN_SANDBOX:-}" != 1 ]; then
  # shellcheck source=../scripts/common.sh
  . "$root/scripts/common.sh"
  # Every figure is taken on a private Xvfb: the script runs again through
  # the one way into a test's environment, then goes into the sandbox the
  # same way.
  qv_build normal >/dev/null
  if [ -z "${QV_PRIVATE_DISPLAY:-}" ] || [ "${DISPLAY:-}" != "$QV_PRIVATE_DISPLAY" ]; then
    exec "$root/tests/harness/launch.sh" "$0" "$@"
  fi
  qv_export_test_environment
  # The first GTK program on a display loads the GL drivers to learn its
  # visuals (some 55 MiB) and leaves them on the root window (GDK_VISUALS)
  # for the programs after it. One program first, so that every figure
  # meets the display as on a desktop where a GTK program has run.
  "$bench_bin/bare_frame" >/dev/null
  qv_release_packages
  memory=$(QV_ARTIFACTS_DIR=$root/build/normal/bench-demo measure_whole_run_memory)
  status=0
  QV_WHOLE_RUN_MEMORY=$memory "$root/tests/harness/launch.sh" --caller-display --sandbox "$0" "$@" || status=$?
  exit "$status"
fi

work=$QV_SANDBOX_STATE/bench
mkdir -p "$work/site/files" "$work/downloads" "$work/other-fs"
head -c $((16 << 20)) /dev/urandom >"$work/site/files/small.bin"
head -c $((512 << 20)) /dev/urandom >"$work/site/files/large.bin"
# nginx on 8445, and the relay that cuts its connections on 8446.
"$root/tests/service/range_site.sh" "$work/site"

url=https://$QV_HOST_SITE:8445
relayed=https://$QV_HOST_SITE:8446
mib() { printf '%.1f' "$(echo "scale=3; $1 / 1048576" | bc)"; }
secs() { printf '%.3f' "$1"; }
# ratio A B: A / B with two decimals.
ratio() { printf '%.2f' "$(echo "scale=4; $1 / $2" | bc)"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# row FIGURE WIZARD REFERENCE RATIO: one row of the table.
row() { printf '| %s | %s | %s | %s |\n' "$@"; }

# curl_seconds FILE DIR: seconds of one download with curl.
curl_seconds() {
  local start end
  start=$(date +%s.%N)
  curl -fsS -o "$2/$1" "$url/$1"
  end=$(date +%s.%N)
  rm "$2/$1"
  echo "$end - $start" | bc
}

# The 512 MiB file, in turn with the wizard and with curl; medians of 5,
# as one run of either may be a fifth slower on a busy machine.
wizard_rates=()
curl_rates=()
large_peaks=()
size=$((512 << 20))
for _ in 1 2 3 4 5; do
  figures=$(measure_download "$work/site/files/large.bin" "$url/large.bin" "$work/downloads")
  read -r seconds peak <<<"$figures"
  wizard_rates+=("$(echo "$size / $seconds" | bc)")
  large_peaks+=("$peak")
  seconds=$(curl_seconds large.bin "$work/downloads")
  curl_rates+=("$(echo "$size / $seconds" | bc)")
done
wizard_rate=$(printf '%s\n' "${wizard_rates[@]}" | median)
curl_rate=$(printf '%s\n' "${curl_rates[@]}" | median)
large_peak=$(printf '%s\n' "${large_peaks[@]}" | median)
figures=$(measure_download "$work/site/files/small.bin" "$url/small.bin" "$work/downloads")
small_peak=${figures#* }

# The 512 MiB file through the relay, which resets the first three
# connections after 100, 150 and 120 MiB: the wizard resumes at once (its
# pauses are set to nothing, as curl's loop has none), curl is run with
# `-C -` until the file is whole (its --retry starts over from zero);
# medians of 3.
cut_three() { echo "[$((100 << 20)), $((150 << 20)), $((120 << 20))]" >"$work/site/cuts.json"; }
# curl_resumed_seconds FILE DIR: seconds of curl's loop.
curl_resumed_seconds() {
  local start end
  start=$(date +%s.%N)
  until curl -fsS -C - -o "$2/$1" "$relayed/$1" 2>/dev/null; do :; done
  end=$(date +%s.%N)
  cmp -s "$work/site/files/$1" "$2/$1" || bench_fail "curl's loop stored other bytes than $1"
  rm "$2/$1"
  echo "$end - $start" | bc
}
resumed_times=()
curl_resumed_times=()
for _ in 1 2 3; do
  cut_three
  figures=$(measure_download "$work/site/files/large.bin" "$relayed/large.bin" "$work/downloads" 0)
  resumed_times+=("${figures% *}")
  cut_three
  curl_resumed_times+=("$(curl_resumed_seconds large.bin "$work/downloads")")
done
resumed_time=$(printf '%s\n' "${resumed_times[@]}" | median)
curl_resumed_time=$(printf '%s\n' "${curl_resumed_times[@]}" | median)

# The downloads directory on a file system of its own (a tmpfs mounted
# there), against one on the sandbox's.
mount -t tmpfs -o size=1g tmpfs "$work/other-fs"
figures=$(measure_download "$work/site/files/large.bin" "$url/large.bin" "$work/other-fs")
umount "$work/other-fs"
other_rate=$(echo "$size / ${figures% *}" | bc)

# Start-up to the window painted, with the browser probes answered by the
# demo's browsers, in turn with the two references: the wizard's window
# with no logic behind it, and a bare frame; medians of 11.
"$root/tests/sandbox/demo/make_distribution.sh" "$work/demo" "$work/routes.json"
dpkg -i "$work"/demo/*.deb >/dev/null
# start_seconds PROGRAM: seconds of one start-up of the bench program.
start_seconds() {
  local figures
  figures=$(measure_start "$bench_bin/$1")
  echo "${figures% *}"
}
wizard_starts=()
same_starts=()
bare_starts=()
for _ in $(seq 11); do
  wizard_starts+=("$(start_seconds wizard_startup)")
  same_starts+=("$(start_seconds same_widgets)")
  bare_starts+=("$(start_seconds bare_frame)")
done
wizard_start=$(printf '%s\n' "${wizard_starts[@]}" | median)
same_start=$(printf '%s\n' "${same_starts[@]}" | median)
bare_start=$(printf '%s\n' "${bare_starts[@]}" | median)

# The capture of an installation's output: a script writing 10 MiB of
# lines, against cat of the same bytes into a file; medians of 3.
installer_output 10 "$work/output.txt"
capture_times=()
cat_times=()
for _ in 1 2 3; do
  figures=$(measure_capture "$work/output.txt" "$work")
  read -r capture cat_time <<<"$figures"
  capture_times+=("$capture")
  cat_times+=("$cat_time")
done
capture=$(printf '%s\n' "${capture_times[@]}" | median)
cat_time=$(printf '%s\n' "${cat_times[@]}" | median)

read -r run_peak same_peak <<<"$QV_WHOLE_RUN_MEMORY"

row figure wizard reference ratio
row --- --- --- ---
row "512 MiB download, median of 5 (MiB/s), against \`curl -fsS -o\`" "$(mib "$wizard_rate")" \
  "$(mib "$curl_rate")" "$(ratio "$wizard_rate" "$curl_rate")"
row "512 MiB download cut three times, median of 3 (s), against a loop of \`curl -fsS -C -\`" \
  "$(secs "$resumed_time")" "$(secs "$curl_resumed_time")" "$(ratio "$resumed_time" "$curl_resumed_time")"
row "peak memory, 512 MiB against 16 MiB download (MiB)" "$(mib $((large_peak * 1024)))" \
  "$(mib $((small_peak * 1024)))" "$(ratio "$large_peak" "$small_peak")"
row "512 MiB into a downloads directory on a file system of its own (MiB/s), against one on the sandbox's" \
  "$(mib "$other_rate")" "$(mib "$wizard_rate")" "$(ratio "$other_rate" "$wizard_rate")"
row "start-up to the window painted, median of 11 (s), against the same widgets" "$(secs "$wizard_start")" "$(secs "$same_start")" \
  "$(ratio "$wizard_start" "$same_start")"
row "start-up to the window painted, median of 11 (s), against a bare frame" "$(secs "$wizard_start")" "$(secs "$bare_start")" \
  "$(ratio "$wizard_start" "$bare_start")"
row "peak memory of a whole demo run against the same widgets, both run by one user in one sandbox (MiB)" \
  "$(mib $((run_peak * 1024)))" "$(mib $((same_peak * 1024)))" "$(ratio "$run_peak" "$same_peak")"
row "capture of 10 MiB of installer output, median of 3 (s), against \`cat\` into a file" "$(secs "$capture")" "$(secs "$cat_time")" \
  "$(ratio "$capture" "$cat_time")"

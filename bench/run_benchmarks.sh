#!/usr/bin/env bash
# Prints the wizard's figures as a table. Each figure is measured side by
# side with its reference in one run, inside the test sandbox: downloads
# against nginx serving files over TLS on loopback, start-up against the
# wizard's window with no logic and against a bare frame, memory against the
# bare frame (on a private Xvfb), the capture of an installation's output
# against cat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${QV_IN_SANDBOX:-}" != 1 ]; then
  # shellcheck source=../scripts/common.sh
  . "$root/scripts/common.sh"
  qv_build normal >/dev/null
  trap qv_stop_display EXIT
  qv_private_display
  # The peak memory of a whole run, from the demo: the installed wizard
  # driven through one run in a sandbox of its own.
  qv_make_deb
  demo_peak=$(QV_ARTIFACTS_DIR=$root/build/normal/bench-demo qv_installed_wizard demo 2>/dev/null |
    sed -n 's/^  the wizard.s peak memory: \([0-9]*\) KiB.*$/\1/p')
  [ -n "$demo_peak" ] || { echo "the demo run failed" >&2; exit 1; }
  status=0
  QV_DEMO_PEAK_KIB=$demo_peak "$root/tests/sandbox/run_in_sandbox.sh" "$0" "$@" || status=$?
  exit "$status"
fi

bench=$root/build/normal/bench/download_benchmark
work=$QV_SANDBOX_STATE/bench
mkdir -p "$work/files" "$work/nginx" "$work/downloads" "$work/other-fs"
head -c $((16 << 20)) /dev/urandom >"$work/files/small.bin"
head -c $((512 << 20)) /dev/urandom >"$work/files/large.bin"

cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $work/nginx;
  sendfile on;
  server {
    listen 127.0.0.1:8444 ssl;
    server_name $QV_HOST_SITE;
    ssl_certificate $QV_SANDBOX_STATE/pki/server.crt;
    ssl_certificate_key $QV_SANDBOX_STATE/pki/server.key;
    root $work/files;
  }
}
CONF
nginx -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
trap 'kill $nginx_pid 2>/dev/null; wait $nginx_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  curl -sS -o /dev/null "https://$QV_HOST_SITE:8444/small.bin" 2>/dev/null && break
  sleep 0.05
done

url=https://$QV_HOST_SITE:8444
mib() { printf '%.1f' "$(echo "scale=3; $1 / 1048576" | bc)"; }
# ratio A B: A / B with two decimals.
ratio() { printf '%.2f' "$(echo "scale=4; $1 / $2" | bc)"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# wizard FILE DIR: seconds, bytes and peak KiB of one download with the wizard.
wizard() { "$bench" "$url/$1" "$2"; }
# curl_run FILE DIR: seconds of one download with curl.
curl_run() {
  local start end
  start=$(date +%s.%N)
  curl -sS -o "$2/$1" "$url/$1"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

wizard_rates=()
curl_rates=()
size=$((512 << 20))
for _ in 1 2 3; do
  read -r seconds bytes _ < <(wizard large.bin "$work/downloads")
  [ "$bytes" = "$size" ] || { echo "wizard stored $bytes bytes" >&2; exit 1; }
  wizard_rates+=("$(echo "$size / $seconds" | bc)")
  rm -f "$work/downloads/large.bin"
  seconds=$(curl_run large.bin "$work/downloads")
  curl_rates+=("$(echo "$size / $seconds" | bc)")
  rm -f "$work/downloads/large.bin"
done
wizard_rate=$(printf '%s\n' "${wizard_rates[@]}" | median)
curl_rate=$(printf '%s\n' "${curl_rates[@]}" | median)

read -r _ _ small_peak < <(wizard small.bin "$work/downloads")
read -r _ _ large_peak < <(wizard large.bin "$work/downloads")
rm -f "$work/downloads/"*.bin

# The downloads directory on another file system than /tmp.
mount -t tmpfs -o size=1g tmpfs "$work/other-fs"
read -r other_seconds _ _ < <(wizard large.bin "$work/other-fs")
umount "$work/other-fs"

# Start-up to the window painted, with the browser probes answered by the
# demo's browsers, in turn with the two references: the wizard's window
# with no logic behind it, and a bare frame; medians of 11.
"$root/tests/sandbox/demo/make_distribution.sh" "$work/demo" "$work/routes.json"
dpkg -i "$work"/demo/*.deb >/dev/null
# seconds PROGRAM: wall seconds from start to exit; the program's peak KiB
# goes to $work/peak.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$1" >"$work/peak"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
wizard_starts=()
same_starts=()
bare_starts=()
for _ in $(seq 11); do
  wizard_starts+=("$(seconds "$root/build/normal/bench/wizard_startup")")
  same_starts+=("$(seconds "$root/build/normal/bench/same_widgets")")
  bare_starts+=("$(seconds "$root/build/normal/bench/bare_frame")")
done
wizard_start=$(printf '%s\n' "${wizard_starts[@]}" | median)
same_start=$(printf '%s\n' "${same_starts[@]}" | median)
bare_start=$(printf '%s\n' "${bare_starts[@]}" | median)
bare_peak=$(cat "$work/peak")

# The capture of an installation's output: a script writing 10 MiB of
# lines, against cat of the same bytes into a file; medians of 3.
head -n 163840 < <(yes "$(printf '%063d' 0)") >"$work/output.txt"
capture_times=()
cat_times=()
for _ in 1 2 3; do
  read -r capture cat_time captured written same < <("$root/build/normal/bench/capture_benchmark" "$work/output.txt" "$work")
  if [ "$same" != 1 ] || [ "$captured" != "$written" ]; then
    echo "captured $captured of $written bytes" >&2
    exit 1
  fi
  capture_times+=("$capture")
  cat_times+=("$cat_time")
done
capture=$(printf '%s\n' "${capture_times[@]}" | median)
cat_time=$(printf '%s\n' "${cat_times[@]}" | median)

printf '%-52s %12s %12s %8s\n' "figure" "wizard" "reference" "ratio"
printf '%-52s %12s %12s %8s\n' "512 MiB download, median of 3 (MiB/s)" "$(mib "$wizard_rate")" "$(mib "$curl_rate")" \
  "$(ratio "$wizard_rate" "$curl_rate")"
printf '%-52s %12s %12s %8s\n' "peak memory, 512 MiB vs 16 MiB download (MiB)" "$(mib $((large_peak * 1024)))" \
  "$(mib $((small_peak * 1024)))" "$(ratio "$large_peak" "$small_peak")"
printf '%-52s %12s %12s %8s\n' "512 MiB into another file system (MiB/s)" "$(mib "$(echo "$size / $other_seconds" | bc)")" \
  "$(mib "$wizard_rate")" "$(ratio "$(echo "$size / $other_seconds" | bc)" "$wizard_rate")"
printf '%-52s %12s %12s %8s\n' "start-up to the window painted vs same widgets (s)" \
  "$(printf '%.3f' "$wizard_start")" "$(printf '%.3f' "$same_start")" "$(ratio "$wizard_start" "$same_start")"
printf '%-52s %12s %12s %8s\n' "start-up to the window painted vs bare frame (s)" \
  "$(printf '%.3f' "$wizard_start")" "$(printf '%.3f' "$bare_start")" "$(ratio "$wizard_start" "$bare_start")"
printf '%-52s %12s %12s %8s\n' "peak memory, whole demo run vs bare frame (MiB)" "$(mib $((QV_DEMO_PEAK_KIB * 1024)))" \
  "$(mib $((bare_peak * 1024)))" "$(ratio "$QV_DEMO_PEAK_KIB" "$bare_peak")"
printf '%-52s %12s %12s %8s\n' "capture of 10 MiB of output vs cat to a file (s)" "$capture" "$cat_time" \
  "$(ratio "$capture" "$cat_time")"

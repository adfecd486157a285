#!/usr/bin/env bash
# One run of a benchmark program on small inputs, for the test command, so
# that no benchmark stops working unseen. The checks are measure.sh's (the
# program ends well, every byte arrives); the figures are printed, never
# judged.
#
#   smoke_test.sh BENCH_BIN PROGRAM
#
# BENCH_BIN is the build's bench/ directory. download_benchmark runs inside
# run_in_sandbox.sh, whose HTTPS service serves its file; whole_run_memory
# makes a sandbox of its own and needs QV_PACKAGE; all but the capture need
# a display.
set -euo pipefail
shopt -s inherit_errexit
bench_bin=$1
# shellcheck source=measure.sh
. "$(dirname "$0")/measure.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
case $2 in
  download_benchmark)
    head -c $((1 << 20)) /dev/urandom >"$QV_DEMO_FILES/smoke.bin"
    figures=$(measure_download "$QV_DEMO_FILES/smoke.bin" "https://$QV_HOST_SITE/demo/smoke.bin" "$scratch")
    ;;
  capture_benchmark)
    installer_output 1 "$scratch/output.txt"
    figures=$(measure_capture "$scratch/output.txt" "$scratch")
    ;;
  wizard_startup | same_widgets | bare_frame)
    figures=$(measure_start "$bench_bin/$2")
    ;;
  whole_run_memory)
    figures=$(measure_whole_run_memory)
    ;;
  *)
    bench_fail "no benchmark program named $2"
    ;;
esac
echo "$2: $figures"

#!/usr/bin/env bash
# A security gateway that re-signs HTTPS with a CA of its own, inside the
# sandbox: mitmproxy as an explicit proxy on 127.0.0.1:8081, at
# proxy.office.test. Its CA lies in DIR/mitm/mitmproxy-ca-cert.pem, and
# each flow it passes is a line of DIR/mitm.log. Returns once it listens,
# leaving it running for the sandbox's life.
#
#   gateway.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/shell_helpers.sh
. "$here/../../scripts/shell_helpers.sh"
dir=${1:?usage: gateway.sh DIR}
mkdir -p "$dir/mitm"
grep -q ' proxy.office.test$' /etc/hosts || echo "127.0.0.1 proxy.office.test" >>/etc/hosts
# The servers behind it are the sandbox's, whose test CA mitmproxy's own
# store does not hold. Its log is read while it runs: Python writes it a
# line at a time only when told to.
HOME=$dir PYTHONUNBUFFERED=1 setsid mitmdump --listen-host 127.0.0.1 -p 8081 --set confdir="$dir/mitm" --ssl-insecure \
  >"$dir/mitm.log" 2>&1 </dev/null &
listens() { [ -s "$dir/mitm/mitmproxy-ca-cert.pem" ] && { exec 3<>/dev/tcp/127.0.0.1/8081; } 2>/dev/null && exec 3<&-; }
qv_wait_for 60 "mitmproxy to listen" listens

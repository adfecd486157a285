#!/usr/bin/env bash
# Serves DIR/files over HTTPS with nginx, whose answers to range requests
# are the real thing, and behind the cutting relay, which breaks
# connections as DIR/cuts.json tells it (see cutting_relay.py). Run inside
# the sandbox, with its certificates; returns once both listen, leaving
# them running for the sandbox's life.
#
#   range_site.sh DIR
#
# On 127.0.0.1, under the sandbox's host names:
#   8445  nginx                8446  the relay to 8445
#   8447  nginx, no ranges     8448  the relay to 8447
#                              8449  the relay to the sandbox's HTTPS service
#   8450  nginx over plain HTTP (for a proxy auto-configuration file, which
#         libproxy before 0.5 fetches only so)
# Each request is one line of DIR/access.log: status, method, path, the
# Range and If-Range asked for and the bytes sent.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/shell_helpers.sh
. "$here/../../scripts/shell_helpers.sh"
dir=${1:?usage: range_site.sh DIR}
pki=${QV_SANDBOX_STATE:?run it in the sandbox}/pki
mkdir -p "$dir/files" "$dir/nginx"
echo '[]' >"$dir/cuts.json"

# server PORT [DIRECTIVE]: one TLS server of the files.
server() {
  cat <<CONF
  server {
    listen 127.0.0.1:$1 ssl;
    server_name $QV_HOST_SITE;
    ssl_certificate $pki/server.crt;
    ssl_certificate_key $pki/server.key;
    root $dir/files;
    ${2:-}
  }
CONF
}

cat >"$dir/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log;
events {}
http {
  log_format ranges '\$status \$request_method \$uri range="\$http_range" if_range="\$http_if_range" sent=\$body_bytes_sent';
  access_log $dir/access.log ranges;
  client_body_temp_path $dir/nginx;
  sendfile on;
$(server 8445)
$(server 8447 'max_ranges 0;')
  server {
    listen 127.0.0.1:8450;
    root $dir/files;
  }
}
CONF
nginx -e "$dir/nginx/error.log" -c "$dir/nginx/nginx.conf"
setsid python3 "$here/cutting_relay.py" --cuts "$dir/cuts.json" \
  --pair 8446:8445 --pair 8448:8447 --pair 8449:443 >"$dir/relay.out" 2>&1 </dev/null &
relay_ready() { grep -q ready "$dir/relay.out"; }
qv_wait_for 30 "the cutting relay to listen" relay_ready
nginx_serves() { curl -sS -o /dev/null --head "https://$QV_HOST_SITE:8445/"; }
qv_wait_for 30 "nginx to serve https://$QV_HOST_SITE:8445/" nginx_serves

#!/usr/bin/env bash
# Runs a command in private mount and network namespaces, where the maker's
# and the browser vendor's host names resolve to 127.0.0.1, the local HTTPS
# service answers there with a certificate of a test CA that only this
# sandbox trusts, and /etc, /opt and /usr are writable overlays: what the
# command changes there vanishes with the sandbox. Nothing outside changes.
#
# The command sees QV_SANDBOX_STATE (scratch directory), QV_SERVICE_LOG (the
# service's record of requests) and QV_TEST_CA (the test CA certificate).
set -euo pipefail

if [ "${QV_IN_SANDBOX:-}" != 1 ]; then
  exec unshare --mount --net --fork --propagation private env QV_IN_SANDBOX=1 "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
hosts=(www.quenvar.ru support.quenvar.ru update.quenvar.ru download.cdn.yandex.net)

state=$(mktemp -d /tmp/qvsandbox.XXXXXX)
mount -t tmpfs -o mode=0755 tmpfs "$state"
service_pid=
cleanup() {
  set +e
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  umount -l "$state" 2>/dev/null || true
  rmdir "$state" 2>/dev/null || true
}
trap cleanup EXIT

ip link set lo up

for dir in /etc /opt /usr; do
  [ -d "$dir" ] || continue
  mkdir -p "$state/upper$dir" "$state/work$dir"
  mount -t overlay overlay -o "lowerdir=$dir,upperdir=$state/upper$dir,workdir=$state/work$dir" "$dir"
done

make_certificates() {
  local pki=$state/pki san
  mkdir -p "$pki"
  san=$(printf 'DNS:%s,' "${hosts[@]}")
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quenvar Master Test CA" \
    -keyout "$pki/ca.key" -out "$pki/ca.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=${hosts[0]}" \
    -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
  openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.crt" -CAkey "$pki/ca.key" -CAcreateserial \
    -days 2 -extfile <(printf 'subjectAltName=%s\n' "${san%,}") -out "$pki/server.crt" 2>/dev/null
}
make_certificates

# Only the test CA is trusted in here, with peer verification on as ever.
cp "$state/pki/ca.crt" /etc/ssl/certs/ca-certificates.crt
{
  echo "127.0.0.1 localhost"
  for host in "${hosts[@]}"; do echo "127.0.0.1 $host"; done
} >/etc/hosts

mkdir -p "$state/home"
export HOME=$state/home QV_SANDBOX_STATE=$state QV_SERVICE_LOG=$state/requests.jsonl QV_TEST_CA=$state/pki/ca.crt
: >"$QV_SERVICE_LOG"

python3 "$here/../service/https_service.py" --cert "$state/pki/server.crt" --key "$state/pki/server.key" \
  --log "$QV_SERVICE_LOG" >"$state/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 100); do
  grep -q ready "$state/service.out" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$state/service.out" >&2; exit 1; }
  sleep 0.05
done

set +e
"$@"
status=$?
set -e
exit "$status"

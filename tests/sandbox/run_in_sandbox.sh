#!/usr/bin/env bash
# Runs a command in private mount and network namespaces, where the maker's
# and the browser vendor's host names resolve to 127.0.0.1, the local HTTPS
# service answers there with a certificate of a test CA that only this
# sandbox trusts, and /etc, /opt, /usr and /var are writable overlays: what the
# command changes there vanishes with the sandbox. Nothing outside changes.
#
# The command sees QV_SANDBOX_STATE (scratch directory), QV_SERVICE_LOG (the
# service's record of requests), QV_TEST_CA (the test CA certificate) and
# QV_PORT_UNTRUSTED / QV_PORT_WRONG_NAME (listeners with bad certificates) and
# QV_DEMO_FILES (a directory the service serves under /demo/).
set -euo pipefail

if [ "${QV_IN_SANDBOX:-}" != 1 ]; then
  # A process namespace of its own: every process started in here ends with it.
  exec unshare --mount --net --pid --fork --mount-proc --propagation private env QV_IN_SANDBOX=1 "$0" "$@"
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

for dir in /etc /opt /usr /var; do
  [ -d "$dir" ] || continue
  mkdir -p "$state/upper$dir" "$state/work$dir"
  mount -t overlay overlay -o "lowerdir=$dir,upperdir=$state/upper$dir,workdir=$state/work$dir" "$dir"
done

pki=$state/pki
mkdir -p "$pki"

# make_ca NAME: a self-signed CA in $pki/NAME.crt and .key.
make_ca() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quenvar Master Test $1" \
    -keyout "$pki/$1.key" -out "$pki/$1.crt" 2>/dev/null
}

# issue CA NAME HOST...: a server certificate for the hosts, signed by CA.
issue() {
  local ca=$1 name=$2 san
  shift 2
  san=$(printf 'DNS:%s,' "$@")
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$1" -keyout "$pki/$name.key" -out "$pki/$name.csr" 2>/dev/null
  openssl x509 -req -in "$pki/$name.csr" -CA "$pki/$ca.crt" -CAkey "$pki/$ca.key" -CAcreateserial \
    -days 2 -extfile <(printf 'subjectAltName=%s\n' "${san%,}") -out "$pki/$name.crt" 2>/dev/null
}

make_ca ca
make_ca other-ca
issue ca server "${hosts[@]}"
issue other-ca untrusted "${hosts[@]}"
issue ca wrong-name other.example

# Only the test CA is trusted in here, with peer verification on as ever.
cp "$pki/ca.crt" /etc/ssl/certs/ca-certificates.crt
{
  echo "127.0.0.1 localhost"
  for host in "${hosts[@]}"; do echo "127.0.0.1 $host"; done
} >/etc/hosts

mkdir -p "$state/home"
export HOME=$state/home QV_SANDBOX_STATE=$state QV_SERVICE_LOG=$state/requests.jsonl QV_TEST_CA=$pki/ca.crt
# Ports of the service that answer with a certificate of another CA, and
# with one that names another host.
export QV_PORT_UNTRUSTED=8443 QV_PORT_WRONG_NAME=9443
# Files placed here are served as https://www.quenvar.ru/demo/NAME.
export QV_DEMO_FILES=$state/demo
mkdir -p "$QV_DEMO_FILES"
: >"$QV_SERVICE_LOG"

python3 "$here/../service/https_service.py" --log "$QV_SERVICE_LOG" --files "$QV_DEMO_FILES" \
  --listen "443:$pki/server.crt:$pki/server.key" \
  --listen "$QV_PORT_UNTRUSTED:$pki/untrusted.crt:$pki/untrusted.key" \
  --listen "$QV_PORT_WRONG_NAME:$pki/wrong-name.crt:$pki/wrong-name.key" >"$state/service.out" 2>&1 &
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

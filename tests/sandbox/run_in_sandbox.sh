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
# QV_DEMO_FILES (a directory the service serves under /demo/), QV_SERVICE_ROUTES
# (the service's routes file, see https_service.py) and TMPDIR (a private one).
#
#   run_in_sandbox.sh [--demo] COMMAND [ARGUMENT...]
#
# --demo offers the demo distribution (demo/make_distribution.sh) from the
# service, puts the pkexec stand-in in /usr/bin, gives the user a downloads
# directory and puts the wizard's own copy of qvverify beside COMMAND (in an
# overlay over its directory, where COMMAND then starts).
set -euo pipefail

if [ "${QV_IN_SANDBOX:-}" != 1 ]; then
  namespaces=(--mount --net --pid --fork --mount-proc --propagation private)
  # Without root, a user namespace gives this sandbox a root of its own.
  [ "$(id -u)" = 0 ] || namespaces+=(--user --map-root-user)
  # A process namespace of its own: every process started in here ends with it.
  exec unshare "${namespaces[@]}" env QV_IN_SANDBOX=1 "$0" "$@"
fi

demo=0
if [ "${1:-}" = --demo ]; then
  demo=1
  shift
fi

here=$(cd "$(dirname "$0")" && pwd)
hosts=(www.quenvar.ru support.quenvar.ru update.quenvar.ru download.cdn.yandex.net)

state=$(mktemp -d /tmp/qvsandbox.XXXXXX)
mount -t tmpfs -o mode=0755 tmpfs "$state"
service_pid=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  set +e
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  umount -l "$state" 2>/dev/null || true
  rmdir "$state" 2>/dev/null || true
}
trap cleanup EXIT

ip link set lo up

# overlay DIR: makes DIR writable, its changes kept in $state only.
overlay() {
  mkdir -p "$state/upper$1" "$state/work$1"
  mount -t overlay overlay -o "lowerdir=$1,upperdir=$state/upper$1,workdir=$state/work$1" "$1"
}

for dir in /etc /opt /usr /var; do
  [ -d "$dir" ] && overlay "$dir"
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

mkdir -p "$state/home" "$state/tmp"
export HOME=$state/home TMPDIR=$state/tmp QV_SANDBOX_STATE=$state QV_SERVICE_LOG=$state/requests.jsonl \
  QV_TEST_CA=$pki/ca.crt QV_SERVICE_ROUTES=$state/routes.json
# Ports of the service that answer with a certificate of another CA, and
# with one that names another host.
export QV_PORT_UNTRUSTED=8443 QV_PORT_WRONG_NAME=9443
# Files placed here are served as https://www.quenvar.ru/demo/NAME.
export QV_DEMO_FILES=$state/demo
mkdir -p "$QV_DEMO_FILES"
: >"$QV_SERVICE_LOG"

python3 "$here/../service/https_service.py" --log "$QV_SERVICE_LOG" --files "$QV_DEMO_FILES" \
  --routes "$QV_SERVICE_ROUTES" \
  --listen "443:$pki/server.crt:$pki/server.key" \
  --listen "$QV_PORT_UNTRUSTED:$pki/untrusted.crt:$pki/untrusted.key" \
  --listen "$QV_PORT_WRONG_NAME:$pki/wrong-name.crt:$pki/wrong-name.key" >"$state/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 100); do
  grep -q ready "$state/service.out" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$state/service.out" >&2; exit 1; }
  sleep 0.05
done

if [ "$demo" = 1 ]; then
  "$here/demo/make_distribution.sh" "$QV_DEMO_FILES" "$QV_SERVICE_ROUTES"
  install -m 755 "$here/demo/pkexec" /usr/bin/pkexec
  mkdir -p "$HOME/Downloads" "$HOME/.config"
  # shellcheck disable=SC2016 # written for xdg-user-dirs to expand
  echo 'XDG_DOWNLOAD_DIR="$HOME/Downloads"' >"$HOME/.config/user-dirs.dirs"
  wizard=$(readlink -f "$(command -v "$1")")
  shift
  set -- "$wizard" "$@"
  wizard_dir=$(dirname "$wizard")
  overlay "$wizard_dir"
  install -m 755 "$here/demo/qvverify" "$wizard_dir/qvverify"
  # The wizard works in its own directory (the overlay now), where its
  # browser installation script lies and its log goes.
  cd "$wizard_dir"
fi

set +e
"$@"
status=$?
set -e
exit "$status"

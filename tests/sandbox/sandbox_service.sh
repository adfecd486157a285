# The sandbox's HTTPS service, sourced by run_in_sandbox.sh: certificates
# of a test CA for the build's host names, the names resolved to the
# service, and the service itself, awaited. Reads state, sys, hosts and here;
# sets service_pid, which run_in_sandbox.sh's cleanup stops.
# shellcheck shell=bash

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

# make_certificates: the test CA and another, and the service's
# certificates: the build's host names by the test CA, by the other CA,
# and another host's name by the test CA; in $pki.
make_certificates() {
  make_ca ca
  make_ca other-ca
  issue ca server "${hosts[@]}"
  issue other-ca untrusted "${hosts[@]}"
  issue ca wrong-name other.example
}

# service_ready: whether the service says it listens; a service that has
# ended shows its output and ends the sandbox.
service_ready() {
  grep -q ready "$state/service.out" 2>/dev/null && return 0
  kill -0 "$service_pid" 2>/dev/null || { cat "$state/service.out" >&2; exit 1; }
  return 1
}

# start_service: the certificates, the names and the service, with the
# variables that the command sees.
start_service() {
  local host
  pki=$state/pki
  if [ -n "${QV_FIXTURE_CACHE:-}" ]; then
    # Alike in every sandbox of a day: made once and copied.
    local made key
    key=$({ declare -f make_certificates make_ca issue; date +%F; printf '%s\n' "${hosts[@]}"; } |
          sha256sum | cut -c1-16)
    made=$QV_FIXTURE_CACHE/certificates-$key
    pki=$made qv_fixture "$made" make_certificates
    mkdir -p "$state/pki"
    cp "$made"/*.crt "$made"/*.key "$state/pki/"
    pki=$state/pki
  else
    mkdir -p "$pki"
    make_certificates
  fi

  # Only the test CA is trusted in here, with peer verification on as ever.
  mkdir -p "$sys/etc/ssl/certs"
  cp "$pki/ca.crt" "$sys/etc/ssl/certs/ca-certificates.crt"
  {
    echo "127.0.0.1 localhost"
    for host in "${hosts[@]}"; do echo "127.0.0.1 $host"; done
  } >"$sys/etc/hosts"

  mkdir -p "$state/home" "$state/tmp"
  export HOME=$state/home TMPDIR=$state/tmp QV_SANDBOX_STATE=$state QV_SERVICE_LOG=$state/requests.jsonl \
    QV_TEST_CA=$pki/ca.crt QV_SERVICE_ROUTES=$state/routes.json
  # Ports of the service that answer with a certificate of another CA, and
  # with one that names another host.
  export QV_PORT_UNTRUSTED=8443 QV_PORT_WRONG_NAME=9443
  # Files placed here are served as https://$QV_HOST_SITE/demo/NAME.
  export QV_DEMO_FILES=$state/demo
  mkdir -p "$QV_DEMO_FILES"
  : >"$QV_SERVICE_LOG"

  python3 "$here/../service/https_service.py" --log "$QV_SERVICE_LOG" --files "$QV_DEMO_FILES" \
    --routes "$QV_SERVICE_ROUTES" \
    --listen "443:$pki/server.crt:$pki/server.key" \
    --listen "$QV_PORT_UNTRUSTED:$pki/untrusted.crt:$pki/untrusted.key" \
    --listen "$QV_PORT_WRONG_NAME:$pki/wrong-name.crt:$pki/wrong-name.key" >"$state/service.out" 2>&1 &
  service_pid=$!
  qv_wait_for 30 "the HTTPS service to listen" service_ready
}

#!/usr/bin/env bash
# An office's domain proxies, inside the sandbox (as its root, with the
# sandbox's layer of squid and the MIT Kerberos KDC): a realm of its own,
# OFFICE.TEST, whose KDC answers on 127.0.0.1, with the user anna (whose
# key lies in DIR/anna.keytab, for kinit -k) and the proxy's service; and
# two squid proxies at proxy.office.test, one that asks for Kerberos
# (Negotiate), one that asks for NTLM and one that offers both. Returns
# once they listen,
# leaving them running for the sandbox's life.
#
#   domain_proxies.sh DIR
#
#   3131  Negotiate; connects out from 127.0.0.5; logs DIR/negotiate/access.log
#   3132  NTLM (any password is taken); from 127.0.0.6; DIR/ntlm/access.log
#   3133  both, Negotiate first; from 127.0.0.7; DIR/both/access.log
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/shell_helpers.sh
. "$here/../../scripts/shell_helpers.sh"
dir=${1:?usage: domain_proxies.sh DIR}
realm=OFFICE.TEST
proxy_host=proxy.office.test
mkdir -p "$dir" /etc/krb5kdc
grep -q " $proxy_host\$" /etc/hosts || echo "127.0.0.1 $proxy_host" >>/etc/hosts

# No name is looked up in DNS, forwards or backwards: the proxy's service
# name is the host name as the client wrote it.
cat >/etc/krb5.conf <<CONF
[libdefaults]
  default_realm = $realm
  dns_lookup_realm = false
  dns_lookup_kdc = false
  rdns = false
  dns_canonicalize_hostname = false
[realms]
  $realm = {
    kdc = 127.0.0.1
    admin_server = 127.0.0.1
  }
[domain_realm]
  .office.test = $realm
CONF
cat >/etc/krb5kdc/kdc.conf <<CONF
[realms]
  $realm = {
    database_name = $dir/principal
    key_stash_file = $dir/stash
    acl_file = $dir/kadm5.acl
  }
CONF
: >"$dir/kadm5.acl"
kdb5_util create -s -r "$realm" -P "$(head -c 24 /dev/urandom | base64)" >/dev/null
admin() { kadmin.local -r "$realm" -q "$1" >/dev/null; }
admin "addprinc -randkey anna"
admin "ktadd -k $dir/anna.keytab anna"
admin "addprinc -randkey HTTP/$proxy_host"
admin "ktadd -k $dir/proxy.keytab HTTP/$proxy_host"
krb5kdc -P "$dir/kdc.pid"

# squid NAME PORT OUTGOING AUTH...: one proxy, run as squid's own user.
squid_proxy() {
  local name=$1 port=$2 outgoing=$3
  shift 3
  mkdir -p "$dir/$name"
  {
    echo "http_port 127.0.0.1:$port"
    echo "visible_hostname $proxy_host"
    echo "pid_filename $dir/$name/squid.pid"
    echo "cache_log $dir/$name/cache.log"
    # Written at once, for the tests to read.
    echo "access_log stdio:$dir/$name/access.log"
    echo "netdb_filename none"
    echo "tcp_outgoing_address $outgoing"
    printf '%s\n' "$@"
    echo "acl authed proxy_auth REQUIRED"
    echo "http_access allow authed"
    echo "http_access deny all"
  } >"$dir/$name/squid.conf"
  chown -R proxy: "$dir/$name"
  squid -f "$dir/$name/squid.conf"
}

chown proxy: "$dir/proxy.keytab"
# The helper's own debugging (-d) would log the tickets.
negotiate=(
  "auth_param negotiate program /usr/lib/squid/negotiate_kerberos_auth -k $dir/proxy.keytab -s HTTP/$proxy_host@$realm"
  "auth_param negotiate children 2" "auth_param negotiate keep_alive on")
ntlm=("auth_param ntlm program /usr/lib/squid/ntlm_fake_auth" "auth_param ntlm children 2")
squid_proxy negotiate 3131 127.0.0.5 "${negotiate[@]}"
squid_proxy ntlm 3132 127.0.0.6 "${ntlm[@]}"
squid_proxy both 3133 127.0.0.7 "${negotiate[@]}" "${ntlm[@]}"

listens() { curl -sS -o /dev/null --proxy "http://$proxy_host:$1" "http://$proxy_host:$1/" 2>/dev/null; }
for port in 3131 3132 3133; do qv_wait_for 30 "squid to listen on $port" listens "$port"; done

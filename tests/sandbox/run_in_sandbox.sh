#!/usr/bin/env bash
# Runs a command in private mount, network and process namespaces, where the
# maker's and the browser vendor's host names resolve to 127.0.0.1, the local
# HTTPS service answers there with a certificate of a test CA that only this
# sandbox trusts, /etc, /opt, /usr and /var are writable overlays, and /run
# and /tmp are private: what the command changes vanishes with the sandbox.
# Nothing outside changes.
#
# The command sees QV_SANDBOX_STATE (scratch directory), QV_SERVICE_LOG (the
# service's record of requests), QV_TEST_CA (the test CA certificate) and
# QV_PORT_UNTRUSTED / QV_PORT_WRONG_NAME (listeners with bad certificates) and
# QV_DEMO_FILES (a directory the service serves under /demo/), QV_SERVICE_ROUTES
# (the service's routes file, see https_service.py) and TMPDIR (a private one).
#
#   run_in_sandbox.sh [--root DIR] [--demo [--prepare]] COMMAND [ARGUMENT...]
#
# --demo makes the sandbox a user's desk: the demo distribution
# (demo/make_distribution.sh) on the service; Debian's real pkexec and
# polkitd (the layer that scripts/bootstrap.sh prepares) on a private system
# bus, allowing the user by the rules file QV_POLKIT_RULES; a syslog socket
# whose record (QV_SYSLOG) holds pkexec's own account of what ran as root;
# and an ordinary user, QV_USER, with a home of its own and a downloads
# directory, who runs COMMAND with no controlling terminal, as a program
# started from the desktop's menu. The user's screenshots land in
# QV_ARTIFACTS_DIR as ever.
# --prepare runs COMMAND as root first, with QV_SANDBOX_PHASE=prepare and its
# output in $QV_SANDBOX_STATE/prepare.log, before polkitd starts: the set-up
# that a test needs root for (installing what the machine had before, the
# polkit rules). Its failure ends the sandbox.
# --root DIR (with --demo) puts the desk on another system: DIR, a Debian
# tree with pkexec and polkitd, whose overlay is the system that the user's
# and the desk's commands run in (chrooted), with the sandbox's /dev, /proc,
# /run, /home and /tmp and the project's tree at its own path. The service,
# the syslog socket and the certificates stay outside, on the same network.
# Its polkit decides the form of the rules file: JavaScript rules where the
# tree has /etc/polkit-1/rules.d, a .pkla file (polkit 0.105) otherwise.
set -euo pipefail
set -E
trap 'QV_STATUS=$?; [ -n "${QV_STOPPED:-}" ] || { QV_STOPPED=1; echo "run_in_sandbox.sh: stopped: \"$BASH_COMMAND\" failed with status $QV_STATUS (line $LINENO)" >&2; }' ERR

here=$(cd "$(dirname "$0")" && pwd)

system_root='' demo=0 prepare=0
if [ "${1:-}" = --root ]; then
  system_root=$(cd "${2:?--root needs a directory}" && pwd)
  shift 2
fi
if [ "${1:-}" = --demo ]; then
  demo=1
  shift
  if [ "${1:-}" = --prepare ]; then
    prepare=1
    shift
  fi
fi
if [ -n "$system_root" ] && [ "$demo" = 0 ]; then
  echo "run_in_sandbox.sh: --root goes with --demo" >&2
  exit 2
fi

if [ "${QV_IN_SANDBOX:-}" != 1 ]; then
  namespaces=(--mount --net --pid --fork --mount-proc --propagation private)
  # Without root, a user namespace gives this sandbox a root of its own.
  [ "$(id -u)" = 0 ] || namespaces+=(--user --map-root-user)
  layer=
  # The polkit layer is asked for out here: its key is the machine's own
  # state of the polkit packages, which the overlays inside would hide.
  # Another system brings its own polkit.
  if [ "$demo" = 1 ] && [ -z "$system_root" ]; then
    layer=$("$here/../../scripts/bootstrap.sh" --polkit-layer) || exit 1
  fi
  options=()
  [ -z "$system_root" ] || options+=(--root "$system_root")
  [ "$demo" = 0 ] || options+=(--demo)
  [ "$prepare" = 0 ] || options+=(--prepare)
  # A process namespace of its own: every process started in here ends with it.
  exec unshare "${namespaces[@]}" env QV_IN_SANDBOX=1 QV_POLKIT_LAYER="$layer" "$0" "${options[@]}" "$@"
fi

# The build's host names (tests/CMakeLists.txt and scripts/common.sh pass
# them on): the maker's servers and the browser vendor's.
hosts=("${QV_HOST_SITE:?the host names of the build (QV_HOST_SITE and the others) are not set}" "$QV_HOST_SUPPORT"
  "$QV_HOST_UPDATE" "$QV_HOST_YANDEX")

project=$(cd "$here/../.." && pwd)

# Private /run (the state lives there) and /tmp. The X server's sockets, and
# the project's tree when it lies in /tmp, stay reachable through handles
# taken before /tmp is covered; so does the other system's tree.
[ -z "$system_root" ] || exec 5<"$system_root"
mount -t tmpfs -o mode=0755 tmpfs /run
state=/run/qvsandbox
mkdir -m 0755 "$state"
keep=()
if [ -d /tmp/.X11-unix ]; then
  exec 7</tmp/.X11-unix
  keep+=("7:/tmp/.X11-unix")
fi
if [[ $project/ == /tmp/* ]]; then
  exec 6<"$project"
  keep+=("6:$project")
fi
xauthority=${XAUTHORITY:-}
[ -n "$xauthority" ] && [ -r "$xauthority" ] && cp "$xauthority" "$state/xauthority"
# A limit on its files that a test can lower to fill it (none can be set
# later on a tmpfs mounted without one).
mount -t tmpfs -o mode=1777,nr_inodes=1000000 tmpfs /tmp
for kept in "${keep[@]}"; do
  mkdir -p "${kept#*:}"
  mount --bind --no-canonicalize "/proc/self/fd/${kept%%:*}" "${kept#*:}"
done
exec 6<&- 7<&-

service_pid=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  trap - ERR
  set +e
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
}
trap cleanup EXIT

ip link set lo up

# overlay DIR [LAYER]: makes DIR writable, its changes kept in $state only;
# LAYER's DIR, where it has one, lies between.
overlay() {
  local lower=$1
  [ -n "${2:-}" ] && [ -d "$2$1" ] && lower=$2$1:$1
  mkdir -p "$state/upper$1" "$state/work$1"
  mount -t overlay overlay -o "lowerdir=$lower,upperdir=$state/upper$1,workdir=$state/work$1" "$1"
}

layer=${QV_POLKIT_LAYER:-}
if [ -n "$layer" ]; then
  # overlayfs refuses a layer inside the directory it covers: the layer's
  # /var lies in /var/cache.
  mkdir -p "$state/layer"
  cp -a "$layer/var" "$state/layer/var"
  for dir in /etc /opt /usr; do
    [ -d "$layer$dir" ] && ln -s "$layer$dir" "$state/layer$dir"
  done
  layer=$state/layer
fi
for dir in /etc /opt /usr /var; do
  [ -d "$dir" ] && overlay "$dir" "$layer"
done
# The layer's packages join the machine's own package database.
[ -z "$layer" ] || cat "$(dirname "$QV_POLKIT_LAYER")/dpkg-status" >>/var/lib/dpkg/status

# The system of the desk: the machine's own, or an overlay of the other
# system's tree, which the desk's commands enter through `system`; sys is
# where its files lie from out here.
sys='' system=()
if [ -n "$system_root" ]; then
  sys=$state/system
  mkdir -p "$state/system-tree" "$state/upper-system" "$state/work-system" "$sys"
  mount --bind --no-canonicalize /proc/self/fd/5 "$state/system-tree"
  mount -t overlay overlay \
    -o "lowerdir=$state/system-tree,upperdir=$state/upper-system,workdir=$state/work-system" "$sys"
  system=(chroot "$sys" env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
fi
exec 5<&-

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
for _ in $(seq 100); do
  grep -q ready "$state/service.out" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$state/service.out" >&2; exit 1; }
  sleep 0.05
done

if [ "$demo" = 0 ]; then
  status=0
  "$@" || status=$?
  exit "$status"
fi

# ---------------------------------------------------------------- the user's desk

# open_way_to DIR: lets the user reach DIR where it lies below a directory
# that only root may enter (a checkout in /root): each such directory gets
# an overlay that anyone may enter, and DIR itself is bound back over it,
# writable as ever.
open_way_to() {
  local target=$1 dir='' part blocked=()
  local IFS=/
  for part in ${target#/}; do
    dir=$dir/$part
    [ "$dir" = "$target" ] && break
    (( 0$(stat -c %a "$dir") & 1 )) || blocked+=("$dir")
  done
  [ ${#blocked[@]} -gt 0 ] || return 0
  exec 8<"$target"
  for dir in "${blocked[@]}"; do overlay "$dir"; done
  mount --bind --no-canonicalize /proc/self/fd/8 "$target"
  exec 8<&-
}
[ -n "$sys" ] || open_way_to "$project"

# A /dev of the sandbox's own, for a syslog socket of its own.
overlay /dev
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
export QV_SYSLOG=$state/syslog.log
/usr/bin/python3 "$here/syslog_socket.py" /dev/log "$QV_SYSLOG" &
for _ in $(seq 100); do
  [ -S /dev/log ] && break
  sleep 0.05
done

"$here/demo/make_distribution.sh" "$QV_DEMO_FILES" "$QV_SERVICE_ROUTES"
chmod -R a+rX "$QV_DEMO_FILES"
chmod a+r "$QV_SERVICE_ROUTES" "$QV_SERVICE_LOG"

export QV_USER=anna
mount -t tmpfs -o mode=0755 tmpfs /home
if [ -n "$sys" ]; then
  # The other system shares the sandbox's devices (and its syslog socket),
  # processes, runtime state, homes and temporary files, and has the
  # project's tree where it lies out here.
  mount --rbind /dev "$sys/dev"
  mount -t proc proc "$sys/proc"
  mount --bind /run "$sys/run"
  mount --bind /home "$sys/home"
  mount --rbind /tmp "$sys/tmp"
  if [[ $project/ != /tmp/* ]]; then
    mkdir -p "$sys$project"
    # The way there is open to the user, as on the machine's own desk (a
    # checkout in /root): the other system's directories on it, in its
    # overlay, may be entered by anyone.
    way=$sys
    IFS=/ read -ra steps <<<"$(dirname "${project#/}")"
    for step in "${steps[@]}"; do
      way=$way/$step
      chmod o+x "$way"
    done
    mount --bind "$project" "$sys$project"
  fi
fi
"${system[@]}" useradd --create-home --shell /bin/bash --comment "Anna Petrova" "$QV_USER"
uid=$("${system[@]}" id -u "$QV_USER")
home=/home/$QV_USER
runtime=/run/user/$uid
"${system[@]}" install -d -o "$QV_USER" -g "$QV_USER" -m 0700 "$runtime" "$state/artifacts"
# shellcheck disable=SC2016 # expanded by the user's shell
"${system[@]}" setpriv --reuid="$uid" --regid="$uid" --init-groups env HOME="$home" bash -c '
  mkdir -p ~/Downloads ~/.config
  echo "XDG_DOWNLOAD_DIR=\"\$HOME/Downloads\"" >~/.config/user-dirs.dirs' </dev/null
[ -f "$state/xauthority" ] && "${system[@]}" install -o "$QV_USER" -m 0600 "$state/xauthority" "$home/.Xauthority"
# Records that the demo's programs, run as the user, keep.
install -m 0666 /dev/null "$state/qvverify.log"
install -m 0666 /dev/null "$sys/var/log/qvdemo-browser.log"

# The rules: this user may run programs as root without a password, as an
# administrator who has just authenticated. polkit 0.105 reads .pkla files
# only, which name the action and the user but never the command.
if [ -d "$sys/etc/polkit-1/rules.d" ]; then
  export QV_POLKIT_RULES=/etc/polkit-1/rules.d/50-qvsandbox.rules
  cat >"$sys$QV_POLKIT_RULES" <<RULES
polkit.addRule(function(action, subject) {
  if (action.id == "org.freedesktop.policykit.exec" && subject.user == "$QV_USER") return polkit.Result.YES;
});
RULES
else
  export QV_POLKIT_RULES=/etc/polkit-1/localauthority/50-local.d/50-qvsandbox.pkla
  mkdir -p "$(dirname "$sys$QV_POLKIT_RULES")"
  cat >"$sys$QV_POLKIT_RULES" <<RULES
[Quenvar Master sandbox]
Identity=unix-user:$QV_USER
Action=org.freedesktop.policykit.exec
ResultAny=yes
ResultInactive=yes
ResultActive=yes
RULES
fi

if [ "$prepare" = 1 ]; then
  QV_SANDBOX_PHASE=prepare "${system[@]}" "$@" >"$state/prepare.log" 2>&1 </dev/null ||
    { cat "$state/prepare.log" >&2; echo "run_in_sandbox.sh: the prepare phase failed" >&2; exit 1; }
fi

# polkitd as the system bus would start it, by its service file: polkit
# 0.105 keeps it in another directory.
polkitd=$(sed -n 's/^Exec=//p' "$sys/usr/share/dbus-1/system-services/org.freedesktop.PolicyKit1.service" 2>/dev/null |
  head -n 1) || true
[ -n "$polkitd" ] || { echo "run_in_sandbox.sh: the system has no polkitd" >&2; exit 1; }
read -ra polkitd <<<"$polkitd"
mkdir -p /run/dbus
"${system[@]}" dbus-daemon --system --fork
"${system[@]}" "${polkitd[@]}" >"$state/polkitd.log" 2>&1 &
for _ in $(seq 100); do
  "${system[@]}" dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q true && break
  sleep 0.05
done

artifacts=${QV_ARTIFACTS_DIR:-}
status=0
# As a program started from the desktop's menu: the user's own identity,
# home and runtime directory, no controlling terminal, no TMPDIR.
setsid --wait "${system[@]}" setpriv --reuid="$uid" --regid="$uid" --init-groups \
  env -u TMPDIR HOME="$home" USER="$QV_USER" LOGNAME="$QV_USER" SHELL=/bin/bash \
  XDG_RUNTIME_DIR="$runtime" XAUTHORITY="$home/.Xauthority" QV_ARTIFACTS_DIR="$state/artifacts" \
  "$@" </dev/null || status=$?
# Only regular files come back, each replacing whatever lies at its name:
# a link that the user's programs left is neither followed nor written
# through by a later copy, and links that an older copy left in the
# destination go first. (What the user left running is not killed here: a
# killed accessibility bus launcher would leave its address on the shared
# display for the next sandbox.)
if [ -n "$artifacts" ]; then
  [ -d "$artifacts" ] && find "$artifacts" -type l -delete
  (cd "$state/artifacts" && find . -type f -print0) | while IFS= read -r -d '' file; do
    mkdir -p "$artifacts/$(dirname "$file")"
    cp --remove-destination --no-dereference "$state/artifacts/$file" "$artifacts/$file"
  done
fi
exit "$status"

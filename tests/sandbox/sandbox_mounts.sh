# The sandbox's namespaces and mounts, sourced by run_in_sandbox.sh, whose
# variables (system_root, demo, prepare, here, project) they read. They set
# state (the sandbox's scratch directory, in its private /run), sys (where
# the other system's files lie from out here; empty on the machine's own)
# and system (the command prefix that enters that system).
# shellcheck shell=bash

# enter_namespaces COMMAND...: runs this script again in new mount, network
# and process namespaces; every process started in there ends with them.
enter_namespaces() {
  local namespaces=(--mount --net --pid --fork --mount-proc --propagation private) layer='' options=()
  # Without root, a user namespace gives this sandbox a root of its own.
  [ "$(id -u)" = 0 ] || namespaces+=(--user --map-root-user)
  # The sandbox layer is asked for out here: its key is the machine's own
  # state of the layer's packages, which the overlays inside would hide.
  # Another system brings its own polkit.
  if [ -z "$system_root" ]; then
    layer=$("$project/scripts/bootstrap.sh" --sandbox-layer) || exit 1
  fi
  [ -z "$system_root" ] || options+=(--root "$system_root")
  [ "$demo" = 0 ] || options+=(--demo)
  [ "$prepare" = 0 ] || options+=(--prepare)
  [ "$as_root" = 0 ] || options+=(--as-root)
  exec unshare "${namespaces[@]}" env QV_IN_SANDBOX=1 QV_SANDBOX_LAYER="$layer" "$0" "${options[@]}" "$@"
}

# mount_private_dirs: a private /run (the state lives there) and /tmp. The
# X server's sockets, and the project's tree when it lies in /tmp, stay
# reachable through handles taken before /tmp is covered; so does the other
# system's tree (descriptor 5, for mount_system_overlays).
mount_private_dirs() {
  local keep=() kept xauthority=${XAUTHORITY:-}
  [ -z "$system_root" ] || exec 5<"$system_root"
  mount -t tmpfs -o mode=0755 tmpfs /run
  state=/run/qvsandbox
  mkdir -m 0755 "$state"
  if [ -d /tmp/.X11-unix ]; then
    exec 7</tmp/.X11-unix
    keep+=("7:/tmp/.X11-unix")
  fi
  if [[ $project/ == /tmp/* ]]; then
    exec 6<"$project"
    keep+=("6:$project")
  fi
  [ -n "$xauthority" ] && [ -r "$xauthority" ] && cp "$xauthority" "$state/xauthority"
  # A limit on its files that a test can lower to fill it (none can be set
  # later on a tmpfs mounted without one).
  mount -t tmpfs -o mode=1777,nr_inodes=1000000 tmpfs /tmp
  for kept in "${keep[@]}"; do
    mkdir -p "${kept#*:}"
    mount --bind --no-canonicalize "/proc/self/fd/${kept%%:*}" "${kept#*:}"
  done
  exec 6<&- 7<&-
}

# overlay DIR [LAYER]: makes DIR writable, its changes kept in $state only;
# LAYER's DIR, where it has one, lies between.
overlay() {
  local lower=$1
  [ -n "${2:-}" ] && [ -d "$2$1" ] && lower=$2$1:$1
  qv_overlay "$1" "$lower" "$state/upper$1" "$state/work$1"
}

# mount_system_overlays: /etc, /opt, /usr and /var as overlays, with the
# sandbox layer (QV_SANDBOX_LAYER) between where there is one; the other
# system's tree, with --root, as an overlay of its own.
mount_system_overlays() {
  local layer=${QV_SANDBOX_LAYER:-} dir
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
  # A project tree below one of them (a checkout in /var/tmp) stays the
  # tree itself, whose build directory the tests write to.
  exec 4<"$project"
  for dir in /etc /opt /usr /var; do
    [ -d "$dir" ] && overlay "$dir" "$layer"
  done
  case $project/ in
    /etc/* | /opt/* | /usr/* | /var/*) mount --bind --no-canonicalize /proc/self/fd/4 "$project" ;;
  esac
  exec 4<&-
  # The layer's packages join the machine's own package database, in place
  # of the machine's records of those it upgraded.
  if [ -n "$layer" ]; then
    awk -v RS= -v ORS='\n\n' 'NR == FNR { layer[$2] = 1; print; next } !($2 in layer)' \
      "$(dirname "$QV_SANDBOX_LAYER")/dpkg-status" /var/lib/dpkg/status >"$state/dpkg-status"
    cp "$state/dpkg-status" /var/lib/dpkg/status
  fi

  # The system of the user's session: the machine's own, or an overlay of
  # the other system's tree, which the session's commands enter through
  # `system`.
  sys='' system=()
  if [ -n "$system_root" ]; then
    sys=$state/system
    mkdir -p "$state/system-tree"
    mount --bind --no-canonicalize /proc/self/fd/5 "$state/system-tree"
    qv_overlay "$sys" "$state/system-tree" "$state/upper-system" "$state/work-system"
    system=(chroot "$sys" env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
  fi
  exec 5<&-
}

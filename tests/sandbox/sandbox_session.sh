# The sandboxed user's session (run_in_sandbox.sh --demo), sourced by
# run_in_sandbox.sh: a /dev with a syslog socket of the sandbox's own, the
# demo distribution on the service, the user with a home, the polkit rules,
# the system bus with polkitd, the user's command, and the pictures copied
# back. Reads state, sys, system, project, here and prepare.
# shellcheck shell=bash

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

# share_with_system: the other system shares the sandbox's devices (and its
# syslog socket), processes, runtime state, homes and temporary files, and
# has the project's tree where it lies out here.
share_with_system() {
  local way=$sys steps step
  mount --rbind /dev "$sys/dev"
  mount -t proc proc "$sys/proc"
  mount --bind /run "$sys/run"
  mount --bind /home "$sys/home"
  mount --rbind /tmp "$sys/tmp"
  [[ $project/ != /tmp/* ]] || return 0
  mkdir -p "$sys$project"
  # The way there is open to the user, as on the machine itself (a checkout
  # in /root): the other system's directories on it, in its overlay, may be
  # entered by anyone.
  IFS=/ read -ra steps <<<"$(dirname "${project#/}")"
  for step in "${steps[@]}"; do
    way=$way/$step
    chmod o+x "$way"
  done
  mount --bind "$project" "$sys$project"
}

# write_polkit_rules: this user may run programs as root without a
# password, as an administrator who has just authenticated; the rules are
# written in the form the system's polkit reads (tests/harness/machine.py).
# QV_POLKIT_RULES names the file as the session's commands see it.
write_polkit_rules() {
  local written
  written=$(/usr/bin/python3 "$project/tests/harness/machine.py" polkit-rules "${sys:-/}" "$QV_USER")
  export QV_POLKIT_RULES=${written#"$sys"}
}

# set_up_session: everything the user's session needs before polkitd.
set_up_session() {
  [ -n "$sys" ] || open_way_to "$project"

  # A /dev of the sandbox's own, for a syslog socket of its own.
  overlay /dev
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
  mount -t tmpfs tmpfs /dev/shm
  export QV_SYSLOG=$state/syslog.log
  /usr/bin/python3 "$here/syslog_socket.py" /dev/log "$QV_SYSLOG" &
  qv_wait_for 30 "the syslog socket /dev/log" test -S /dev/log

  "$here/demo/make_distribution.sh" "$QV_DEMO_FILES" "$QV_SERVICE_ROUTES"
  chmod -R a+rX "$QV_DEMO_FILES"
  chmod a+r "$QV_SERVICE_ROUTES" "$QV_SERVICE_LOG"

  export QV_USER=anna
  mount -t tmpfs -o mode=0755 tmpfs /home
  [ -z "$sys" ] || share_with_system
  if [ "$as_root" = 1 ]; then
    # A wizard started with sudo: root's home is the sandbox's own.
    [ -z "$sys" ] || { echo "run_in_sandbox.sh: --as-root runs on this machine's system alone" >&2; exit 2; }
    QV_USER=root
    mount -t tmpfs -o mode=0700 tmpfs /root
  else
    "${system[@]}" useradd --create-home --shell /bin/bash --comment "Anna Petrova" "$QV_USER"
  fi
  uid=$("${system[@]}" id -u "$QV_USER")
  home=$("${system[@]}" getent passwd "$QV_USER" | cut -d: -f6)
  runtime=/run/user/$uid
  "${system[@]}" install -d -o "$QV_USER" -g "$QV_USER" -m 0700 "$runtime" "$state/artifacts"
  # shellcheck disable=SC2016 # expanded by the user's shell
  "${system[@]}" setpriv --reuid="$uid" --regid="$uid" --init-groups env HOME="$home" bash -c '
    mkdir -p ~/Downloads ~/.config
    echo "XDG_DOWNLOAD_DIR=\"\$HOME/Downloads\"" >~/.config/user-dirs.dirs' </dev/null
  [ ! -f "$state/xauthority" ] || "${system[@]}" install -o "$QV_USER" -m 0600 "$state/xauthority" "$home/.Xauthority"
  # Records that the demo's programs, run as the user, keep.
  install -m 0666 /dev/null "$state/qvverify.log"
  install -m 0666 /dev/null "$sys/var/log/qvdemo-browser.log"
  write_polkit_rules
}

# run_prepare_phase COMMAND...: COMMAND as root, before polkitd starts.
run_prepare_phase() {
  QV_SANDBOX_PHASE=prepare "${system[@]}" "$@" >"$state/prepare.log" 2>&1 </dev/null ||
    { cat "$state/prepare.log" >&2; echo "run_in_sandbox.sh: the prepare phase failed" >&2; exit 1; }
}

# polkit_on_bus: whether polkitd holds its name on the system bus.
polkit_on_bus() {
  local answer
  answer=$("${system[@]}" dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null) || return 1
  [[ $answer == *"boolean true"* ]]
}

# start_polkit: the system bus, and polkitd as the bus would start it, by
# its service file (polkit 0.105 keeps it in another directory).
start_polkit() {
  local polkitd
  polkitd=$(sed -n 's/^Exec=//p' "$sys/usr/share/dbus-1/system-services/org.freedesktop.PolicyKit1.service" 2>/dev/null |
    head -n 1) || true
  [ -n "$polkitd" ] || { echo "run_in_sandbox.sh: the system has no polkitd" >&2; exit 1; }
  read -ra polkitd <<<"$polkitd"
  mkdir -p /run/dbus
  "${system[@]}" dbus-daemon --system --fork
  "${system[@]}" "${polkitd[@]}" >"$state/polkitd.log" 2>&1 &
  qv_wait_for 30 "polkitd's name org.freedesktop.PolicyKit1 on the system bus" polkit_on_bus
}

# run_as_user COMMAND...: as a program started from the desktop's menu: the
# user's own identity, home and runtime directory, no controlling
# terminal, no TMPDIR.
run_as_user() {
  setsid --wait "${system[@]}" setpriv --reuid="$uid" --regid="$uid" --init-groups \
    env -u TMPDIR HOME="$home" USER="$QV_USER" LOGNAME="$QV_USER" SHELL=/bin/bash \
    XDG_RUNTIME_DIR="$runtime" XAUTHORITY="$home/.Xauthority" QV_ARTIFACTS_DIR="$state/artifacts" \
    "$@" </dev/null
}

# copy_artifacts: the user's pictures back to QV_ARTIFACTS_DIR. Only
# regular files come back, each replacing whatever lies at its name: a link
# that the user's programs left is neither followed nor written through by
# a later copy, and links that an older copy left in the destination go
# first. (What the user left running is not killed here: a killed
# accessibility bus launcher would leave its address on the shared display
# for the next sandbox.)
copy_artifacts() {
  local artifacts=${QV_ARTIFACTS_DIR:-} file
  [ -n "$artifacts" ] || return 0
  [ ! -d "$artifacts" ] || find "$artifacts" -type l -delete
  (cd "$state/artifacts" && find . -type f -print0) | while IFS= read -r -d '' file; do
    mkdir -p "$artifacts/$(dirname "$file")"
    cp --remove-destination --no-dereference "$state/artifacts/$file" "$artifacts/$file"
  done
}

#!/usr/bin/env bash
# Makes the demo distribution that the sandbox's service offers:
#   make_distribution.sh FILES ROUTES [--version V] [--damage] [--omit PACKAGE]
#                        [--yandex-version V] [--falkett-version V]
# FILES receives the Quenvar CSP archive (install.sh and tiny packages of
# the nine names and a base package holding the release file and
# qvverify) and the Yandex Browser and Falkett packages; ROUTES (the
# service's routes file) makes the download service answer with this
# archive, its version and its verification command, and the browser
# addresses answer with these packages. --damage spoils the archive after
# its digest has been taken; --omit leaves one of the nine packages out.
# The names, versions and addresses come from manifest.json.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
manifest=$here/../../harness/demo_manifest.py
files=$1 routes=$2
shift 2
# The same inputs make the same distribution: with QV_FIXTURE_CACHE, it is
# made once there and copied.
if [ -n "${QV_FIXTURE_CACHE:-}" ]; then
  # shellcheck source=../../scripts/shell_helpers.sh
  . "$here/../../../scripts/shell_helpers.sh"
  key=$({ cat "$0" "$manifest" "$here/install.sh" "$here/qvverify" "$here/browser" "$here/manifest.json"
          printf '%s\n' "$QV_HOST_SITE" "$QV_SITE_DOMAIN" "$@"; } | sha256sum | cut -c1-16)
  made=$QV_FIXTURE_CACHE/distribution-$key
  qv_fixture "$made" env -u QV_FIXTURE_CACHE "$0" "$made/files" "$made/routes.json" "$@"
  # Copied as new files: the service dates its answers by the files' times.
  mkdir -p "$files"
  cp -R "$made/files/." "$files/"
  cp "$made/routes.json" "$routes"
  exit 0
fi

version=$(python3 "$manifest" get version)
mapfile -t csp_packages < <(python3 "$manifest" get csp_packages)
# The archive of another version is named as the manifest's is.
default_version=$version default_archive=$(python3 "$manifest" get archive)
yandex=$(python3 "$manifest" get browsers.yandex.version) falkett=$(python3 "$manifest" get browsers.falkett.version)
damage=0 omit=''
while [ $# -gt 0 ]; do
  case $1 in
    --version) version=$2; shift ;;
    --damage) damage=1 ;;
    --omit) omit=$2; shift ;;
    --yandex-version) yandex=$2; shift ;;
    --falkett-version) falkett=$2; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# package NAME VERSION ARCH OUTDIR: builds NAME from the tree in
# $work/root/NAME (made empty when missing) into OUTDIR.
package() {
  local name=$1 version=$2 arch=$3 out=$4 root=$work/root/$1
  mkdir -p "$root/DEBIAN" "$root/usr/share/doc/$name"
  echo "Demo package of the Quenvar Master sandbox." >"$root/usr/share/doc/$name/README"
  cat >"$root/DEBIAN/control" <<CONTROL
Package: $name
Version: $version
Architecture: $arch
Maintainer: Quenvar Master developers <master@$QV_SITE_DOMAIN>
Description: $name (demo)
 A tiny package made for the Quenvar Master sandbox.
CONTROL
  dpkg-deb --root-owner-group --build "$root" "$out/${name}_${version}_${arch}.deb" >/dev/null
}

archive=${default_archive//"$default_version"/"$version"}
csp=${archive%.tgz}
mkdir -p "$work/$csp"
# The base package, the first, holds the release file and qvverify.
base_name=${csp_packages[0]}
base=$work/root/$base_name
release_file=$(python3 "$manifest" get release_file)
mkdir -p "$base$(dirname "$release_file")" "$base/opt/qvcsp/bin/amd64"
echo "Quenvar CSP $version" >"$base$release_file"
install -m 755 "$here/qvverify" "$base/opt/qvcsp/bin/amd64/qvverify"
package "$base_name" "$version" all "$work/$csp"
for name in "${csp_packages[@]:1}"; do
  [ "$name" = "$omit" ] || package "$name" "$version" all "$work/$csp"
done
install -m 755 "$here/install.sh" "$work/$csp/install.sh"
echo "$version" >"$work/$csp/VERSION"
echo "$base_name" >"$work/$csp/BASE"
python3 "$manifest" get csp_log >"$work/$csp/RECORD"
mkdir -p "$files"
tar czf "$files/$archive" -C "$work" "$csp"
digest=$(sha256sum "$files/$archive")
digest=${digest%% *}
if [ "$damage" = 1 ]; then
  printf 'damaged' | dd of="$files/$archive" bs=1 seek=200 conv=notrunc status=none
fi

# browser KEY VERSION: the manifest's browser KEY, of VERSION, as a
# package in FILES; prints the package's file name.
browser() {
  local package executable name
  package=$(python3 "$manifest" get "browsers.$1.package")
  executable=$(python3 "$manifest" get "browsers.$1.executable")
  name=$(python3 "$manifest" get "browsers.$1.name")
  local root=$work/root/$package
  mkdir -p "$root/usr/bin"
  sed -e "s/@NAME@/$name/" -e "s/@VERSION@/$2/" "$here/browser" >"$root/usr/bin/$executable"
  chmod 755 "$root/usr/bin/$executable"
  package "$package" "$2-1" amd64 "$files"
  echo "${package}_$2-1_amd64.deb"
}
yandex_deb=$(browser yandex "$yandex")
falkett_deb=$(browser falkett "$falkett")

python3 - "$manifest" "$routes" "$version" "$digest" "$archive" "$yandex_deb" "$falkett_deb" <<'PY'
import json, os, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
import demo_manifest
routes, version, digest, archive, yandex, falkett = sys.argv[2:]
known = demo_manifest.load()
demo = known["routes"]["demo"]
with open(routes, "w", encoding="utf-8") as out:
    json.dump({
        known["routes"]["link"]: {"query": {
            "version": version,
            "signature": 'qvverify -sha256 %s "%s"' % (digest, archive),
            "link": "https://%s%s%s" % (os.environ["QV_HOST_SITE"], demo, archive)}},
        known["browsers"]["yandex"]["address"]: {"path": demo + yandex},
        known["browsers"]["falkett"]["address"]: {"path": demo + falkett},
    }, out, indent=1)
PY

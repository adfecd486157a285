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
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
files=$1 routes=$2
shift 2
version=5.0.13000 damage=0 omit='' yandex=24.4.1.951 falkett=120.0.6099.1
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

csp=qvcsp-$version-linux-amd64
mkdir -p "$work/$csp"
base=$work/root/lsb-qvcsp-base
mkdir -p "$base/etc/opt/qvcsp" "$base/opt/qvcsp/bin/amd64"
echo "Quenvar CSP $version" >"$base/etc/opt/qvcsp/release"
install -m 755 "$here/qvverify" "$base/opt/qvcsp/bin/amd64/qvverify"
package lsb-qvcsp-base "$version" all "$work/$csp"
for name in qvcsp-rdr-gui-gtk qvcsp-qvtools-gtk lsb-qvcsp-ca-certs qvcsp-rdr-pcsc qvcsp-rdr-esmart \
            qvcsp-rdr-rutoken qvcsp-rdr-jacarta qvcsp-pki-cades qvcsp-pki-plugin; do
  [ "$name" = "$omit" ] || package "$name" "$version" all "$work/$csp"
done
install -m 755 "$here/install.sh" "$work/$csp/install.sh"
echo "$version" >"$work/$csp/VERSION"
mkdir -p "$files"
tar czf "$files/$csp.tgz" -C "$work" "$csp"
digest=$(sha256sum "$files/$csp.tgz")
digest=${digest%% *}
if [ "$damage" = 1 ]; then
  printf 'damaged' | dd of="$files/$csp.tgz" bs=1 seek=200 conv=notrunc status=none
fi

# browser PACKAGE EXECUTABLE NAME VERSION: a browser package in FILES.
browser() {
  local root=$work/root/$1
  mkdir -p "$root/usr/bin"
  sed -e "s/@NAME@/$3/" -e "s/@VERSION@/$4/" "$here/browser" >"$root/usr/bin/$2"
  chmod 755 "$root/usr/bin/$2"
  package "$1" "$4-1" amd64 "$files"
}
browser yandex-browser-corp yandex-browser Yandex "$yandex"
browser falkett falkett Falkett "$falkett"

python3 - "$routes" "$version" "$digest" "$csp.tgz" "yandex-browser-corp_$yandex-1_amd64.deb" \
  "falkett_$falkett-1_amd64.deb" <<'PY'
import json, os, sys
routes, version, digest, archive, yandex, falkett = sys.argv[1:]
with open(routes, "w", encoding="utf-8") as out:
    json.dump({
        "/products/csp/downloads/v1/getlink": {"query": {
            "version": version,
            "signature": 'qvverify -sha256 %s "%s"' % (digest, archive),
            "link": "https://%s/demo/%s" % (os.environ["QV_HOST_SITE"], archive)}},
        "/get/yandex-browser-corp/linux/amd64/deb": {"path": "/demo/" + yandex},
        "/get/falkett/linux/amd64/deb": {"path": "/demo/" + falkett},
    }, out, indent=1)
PY

#!/usr/bin/env bash
# Builds the wizard's .deb and .rpm as users get them, into
# build/release/packages: in the Debian 11 build root that bootstrap.sh
# makes, so that one executable serves the systems from the stated floor up.
#
#   package.sh                    demonstration packages, with the demo's
#                                 qvverify (what the tests install)
#   package.sh --verifier PATH    the release, with the maker's qvverify
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

verifier=
if [ "${1:-}" = --verifier ]; then
  verifier=$(realpath -e "${2:?--verifier needs the path of the qvverify to ship}")
fi
qv_release_packages "$verifier"
ls "$QV_RELEASE_BUILD"/packages/*.deb "$QV_RELEASE_BUILD"/packages/*.rpm

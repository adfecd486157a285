#!/usr/bin/env bash
# Builds the wizard's .deb and .rpm as users get them, into
# build/release/packages: in the Debian 11 build root that bootstrap.sh
# makes, so that one executable serves the systems from the stated floor up.
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

qv_release_packages
ls "$QV_ROOT"/build/release/packages/*.deb "$QV_ROOT"/build/release/packages/*.rpm

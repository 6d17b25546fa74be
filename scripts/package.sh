#!/usr/bin/env bash
# Builds Tonvara and makes its Debian package, build/package/tonvara_*.deb
# (installs under /usr; run-time libraries become dependencies).
# Install it with: sudo apt-get install ./build/package/tonvara_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh "$@"
rm -f build/package/tonvara_*.deb
(cd build && cpack -G DEB >/dev/null)
ls build/package/tonvara_*.deb

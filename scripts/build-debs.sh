#!/usr/bin/env bash
# Builds the Debian packages varnelo and varnelo-service in build-deb/:
# a build configured for /usr, without tests, packed by CPack.
# Further arguments go to the configuration, e.g. the deployment's key pair:
#   scripts/build-debs.sh -DVARNELO_PACKAGE_PUBLIC_KEY=<hex> -DVARNELO_PACKAGE_SECRET_KEY_FILE=<file>
# (-DVARNELO_ALLOW_DEMO_KEY=ON packs a build with the demo key, for trying the packaging only).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${VARNELO_DEB_BUILD_DIR:-$root/build-deb}"
"$root/scripts/bootstrap.sh"
# The dev build's recordings save minutes of synthesis.
if [[ ! -d "$build/content-cache" && -d "$root/build/content-cache" ]]; then
  mkdir -p "$build"
  cp -a "$root/build/content-cache" "$build/"
fi
# Same build type as the dev build, so the compiler cache serves it; cpack strips.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVARNELO_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build "$build" -j2
cd "$build"
rm -f ./*.deb
cpack -G DEB
ls -l "$build"/*.deb

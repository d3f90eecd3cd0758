#!/usr/bin/env bash
# Installs both components of a build into a fresh prefix and checks the
# tree: every file where desktops, dpkg and systemd look for it, and the
# desktop entry and metainfo accepted by their validators.
# usage: check_install_tree.sh <build folder> [<installed prefix>]
# With a prefix, checks that installation instead (e.g. /usr after the .deb).
set -euo pipefail
build="$1"
work=""
if [[ $# -ge 2 ]]; then
  prefix="$2"
  conf_dir="/etc/varnelo"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  prefix="$work/prefix"
  for component in program service; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
  done
  conf_dir="$prefix/etc/varnelo"
fi
id=org.varnelo.Varnelo
faults=0
expect() {
  if [[ ! -e "$prefix/$1" && ! -e "$1" ]]; then
    echo "missing: $1" >&2
    faults=$((faults + 1))
  fi
}
expect bin/varnelo
expect bin/varnelo-service
expect bin/varnelo-updater
# What Debian asks of each package: copyright, changelog, a man page per program.
for package in varnelo varnelo-service; do
  expect share/doc/$package/copyright
  expect share/doc/$package/changelog.gz
  # The entry ends in the maintainer's line: " -- Name <address>  date".
  if [[ -e "$prefix/share/doc/$package/changelog.gz" ]] \
    && ! zcat "$prefix/share/doc/$package/changelog.gz" | grep -qE '^ -- [^<]*[^ <] <[^>]+>  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} '; then
    echo "changelog of $package: no maintainer line" >&2
    faults=$((faults + 1))
  fi
done
for page in varnelo varnelo-updater varnelo-service; do
  expect share/man/man1/$page.1.gz
  # A page man cannot set without complaint is as good as none.
  if [[ -e "$prefix/share/man/man1/$page.1.gz" ]] && command -v groff >/dev/null; then
    warnings="$(zcat "$prefix/share/man/man1/$page.1.gz" | groff -man -ww -z -Tutf8 2>&1 || true)"
    if [[ -n "$warnings" ]]; then
      echo "man page $page: $warnings" >&2
      faults=$((faults + 1))
    fi
  fi
done
expect share/varnelo/vrndata.giz
expect share/varnelo/vrndata.giz.sig
expect share/applications/$id.desktop
expect share/metainfo/$id.metainfo.xml
for size in 16 24 32 48 64 128 256; do
  expect share/icons/hicolor/${size}x${size}/apps/$id.png
done
expect lib/systemd/system/varnelo-service.service
expect lib/systemd/system/varnelo-service@.service
expect "$conf_dir/service.conf"
expect share/varnelo-service/vrn_download/vrndata.giz
expect share/varnelo-service/vrn_download/vrndata.giz.sig
expect share/varnelo-service/vrn_download/vrndata.ver
expect share/varnelo-service/nginx/varnelo.conf
expect share/varnelo-service/site/screenshots/main-window.png
# Nothing of the build tree may leak into the installed program's lookups.
if [[ -e "$prefix/bin/giz" ]]; then
  echo "bin/giz installed: the program would take the install for a build tree" >&2
  faults=$((faults + 1))
fi
# The unit must start the installed service with the installed configuration.
unit="$prefix/lib/systemd/system/varnelo-service.service"
if [[ -e "$unit" ]] && ! grep -q "^ExecStart=.*/bin/varnelo-service --config .*/varnelo/service.conf$" "$unit"; then
  echo "the unit does not start the service with its configuration:" >&2
  grep '^ExecStart' "$unit" >&2 || true
  faults=$((faults + 1))
fi
desktop-file-validate "$prefix/share/applications/$id.desktop" || faults=$((faults + 1))
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml" || faults=$((faults + 1))
[[ $faults -eq 0 ]] || { echo "$faults fault(s) in the installed tree" >&2; exit 1; }
echo "install tree: passed ($prefix)"

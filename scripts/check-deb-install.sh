#!/usr/bin/env bash
# Installs the packages of build-deb/ on this machine with apt-get, checks
# them, and removes them again. It changes the machine while it runs: not a
# test-suite step, run it on purpose (as root).
#   1. varnelo: /usr/bin/varnelo started under Xvfb from its installed path
#      unpacks its content into a fresh data folder and shows the main window;
#      desktop entry and metainfo validate.
#   2. varnelo-service: its user exists, the unit verifies, the service starts
#      from its installed configuration and answers.
#   3. apt-get remove (and purge for the service's configuration) leaves none
#      of the packages' files behind.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$(cd "${1:-$root/build-deb}" && pwd)"
program_deb="$(ls "$build"/varnelo_*.deb)"
service_deb="$(ls "$build"/varnelo-service_*.deb)"
export DEBIAN_FRONTEND=noninteractive QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox
for p in varnelo varnelo-service; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    echo "$p is already installed: remove it first" >&2
    exit 1
  fi
done

echo "== packages"
for deb in "$program_deb" "$service_deb"; do
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
  echo "  Depends: $(dpkg-deb -f "$deb" Depends)"
done

echo "== install"
apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$program_deb" "$service_deb" >/dev/null
dpkg -L varnelo varnelo-service | sort -u >/tmp/varnelo-deb-files.txt
echo "$(grep -c . /tmp/varnelo-deb-files.txt) paths installed"
trap 'apt-get purge -y -qq varnelo varnelo-service >/dev/null 2>&1 || true' EXIT

echo "== installed program"
/usr/bin/python3 "$root/tests/e2e/deploy/installed_program_e2e.py" "$build" --prefix /usr \
  --service /usr/bin/varnelo-service --service-config /etc/varnelo/service.conf --screenshot /tmp/varnelo-installed.png
"$root/tests/e2e/deploy/check_install_tree.sh" "$build" /usr

echo "== service"
getent passwd varnelo
systemd-analyze verify /usr/lib/systemd/system/varnelo-service.service 2>&1 | grep -v "^$" || true
log="$(mktemp)"
# No systemd here: start it the way the unit does, as its user, with its configuration.
setpriv --reuid=varnelo --regid=varnelo --init-groups --no-new-privs \
  /usr/bin/varnelo-service --config /etc/varnelo/service.conf --port 0 >"$log" 2>&1 &
pid=$!
for _ in $(seq 50); do grep -q "listening on" "$log" && break; sleep 0.1; done
url="$(sed -n 's|.*listening on \(http://[^ ]*/\).*|\1|p' "$log")"
echo "version: $(curl -s -d 'key=tamrivobedsun&type=vrn' "${url}p_getversion.asp")," \
     "content: $(curl -s -d 'key=tamrivobedsun&softcode=vrn' "${url}p_all_getdbver.asp")," \
     "package: $(curl -s -o /dev/null -w '%{http_code} %{size_download} bytes' "${url}vrn_download/vrndata.giz")," \
     "screenshot: $(curl -s -o /dev/null -w '%{http_code} %{content_type}' "${url}screenshots/main-window.png")"
kill "$pid"

echo "== remove"
apt-get remove -y -qq varnelo varnelo-service >/dev/null
left=()
while read -r path; do
  [[ -f "$path" || -L "$path" ]] && left+=("$path")
done </tmp/varnelo-deb-files.txt
echo "after remove: ${#left[@]} file(s) left: ${left[*]:-none}"
apt-get purge -y -qq varnelo-service >/dev/null
left=()
while read -r path; do
  [[ -f "$path" || -L "$path" ]] && left+=("$path")
done </tmp/varnelo-deb-files.txt
echo "after purge: ${#left[@]} file(s) left: ${left[*]:-none}"
[[ ${#left[@]} -eq 0 ]]

#!/usr/bin/env bash
# Starts varnelo-service instances and nginx in front of them, all on
# loopback on free ports, for tests, demos and load runs.
#
# usage: serve-behind-nginx.sh [--instances N] [--config FILE] [--work DIR] [--detach] [<build folder>]
#
# nginx serves the package files of <build>/bin/giz (or of the config's
# package folder: --publish DIR) and proxies the rest to the instances.
# Prints the addresses as shell assignments (and writes them to DIR/env):
#   NGINX_URL=http://127.0.0.1:PORT/  INSTANCE_URLS="http://127.0.0.1:P1/ ..."
# Instance logs are DIR/service-<n>.log, nginx's DIR/access.log and DIR/error.log.
# Without --detach it runs until interrupted; with it, it returns once all
# listen and leaves them running: `kill $(cat DIR/pids)` stops them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
instances=2
config=""
work=""
publish=""
detach=0
build="$root/build"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --instances) instances="$2"; shift 2 ;;
    --config) config="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --publish) publish="$2"; shift 2 ;;
    --detach) detach=1; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done
build="$(cd "$build" && pwd)"
service="$build/bin/varnelo-service"
publish="${publish:-$build/bin/giz}"
nginx="$(command -v nginx || echo /usr/sbin/nginx)"
[[ -x "$service" ]] || { echo "no $service: build first" >&2; exit 1; }
[[ -x "$nginx" ]] || { echo "nginx is not installed (Debian: nginx-light)" >&2; exit 1; }
[[ -n "$work" ]] || work="$(mktemp -d /tmp/varnelo-nginx.XXXXXX)"
mkdir -p "$work/tmp"
# nginx's workers may run as another user: they read the files and write buffers here.
chmod 755 "$work" "$work/tmp"

pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap 'stop; exit 1' INT TERM
trap '[[ $detach -eq 1 && ${started:-0} -eq 1 ]] || stop' EXIT

wait_for_line() {  # file pattern pid
  for _ in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || { echo "process $3 ended:" >&2; cat "$1" >&2; return 1; }
    sleep 0.05
  done
  echo "timed out waiting for \"$2\" in $1" >&2
  return 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The instances are told nginx's address (the news address is built from it,
# never from a request's Host header), so nginx's port is chosen first.
start_instances() {  # public base
  servers=""
  urls=""
  instance_pids=()
  for n in $(seq "$instances"); do
    log="$work/service-$n.log"
    args=(--port 0 --public-base "$1")
    [[ -n "$config" ]] && args+=(--config "$config")
    "$service" "${args[@]}" >"$log" 2>&1 &
    pids+=($!)
    instance_pids+=($!)
    wait_for_line "$log" "listening on" "$!"
    port="$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log" | head -1)"
    servers+="server 127.0.0.1:$port max_fails=1 fail_timeout=5s; "
    urls+="http://127.0.0.1:$port/ "
  done
}

# nginx cannot report a port it picked itself: take a free one and retry
# should another program take it first.
user_line=""
[[ $(id -u) -eq 0 ]] && user_line="user root;"
for attempt in 1 2 3 4 5; do
  listen="127.0.0.1:$(free_port)"
  start_instances "http://$listen/"
  sed -e "s|__LISTEN__|$listen|" -e "s|__PUBLISH_DIR__|$publish|" -e "s|__INSTANCES__|$servers|" \
    "$root/deploy/nginx/varnelo.conf" >"$work/varnelo.conf"
  cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes 2;
pid $work/nginx.pid;
error_log $work/error.log warn;
daemon off;
events { worker_connections 4096; }
http {
    access_log $work/access.log;
    client_body_temp_path $work/tmp/body;
    proxy_temp_path $work/tmp/proxy;
    fastcgi_temp_path $work/tmp/fastcgi;
    uwsgi_temp_path $work/tmp/uwsgi;
    scgi_temp_path $work/tmp/scgi;
    include $work/varnelo.conf;
}
CONF
  "$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/error.log" >"$work/nginx.out" 2>&1 &
  nginx_pid=$!
  up=0
  for _ in $(seq 100); do
    if ! kill -0 "$nginx_pid" 2>/dev/null; then break; fi
    if curl -s -o /dev/null "http://$listen/vrn_download/"; then up=1; break; fi
    sleep 0.05
  done
  if [[ $up -eq 1 ]]; then
    pids+=("$nginx_pid")
    break
  fi
  kill "$nginx_pid" 2>/dev/null || true
  for pid in "${instance_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  grep -q "Address already in use" "$work/error.log" "$work/nginx.out" 2>/dev/null || {
    cat "$work/nginx.out" "$work/error.log" >&2 2>/dev/null; exit 1; }
done
[[ ${up:-0} -eq 1 ]] || { echo "nginx did not start" >&2; exit 1; }

printf '%s\n' "${pids[@]}" >"$work/pids"
{
  echo "NGINX_URL=http://$listen/"
  echo "INSTANCE_URLS=\"${urls% }\""
  echo "WORK=$work"
} | tee "$work/env"
started=1
if [[ $detach -eq 0 ]]; then
  echo "serving; Ctrl-C stops" >&2
  wait
fi

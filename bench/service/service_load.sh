#!/usr/bin/env bash
# Load figures of varnelo-service: requests per second and latency (p50, p99)
# of p_getconn.asp at 1, 50 and 300 concurrent clients, for a baseline build
# and a candidate build started side by side in the same run, with the ratio
# candidate / baseline.
#
#   bench/service/service_load.sh BASELINE_SERVICE [CANDIDATE_SERVICE] [SECONDS]
#
# CANDIDATE defaults to build/bin/varnelo-service, SECONDS (per level) to 10.
# Needs wrk (Debian package "wrk"). Run on purpose, not in CI.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
baseline="${1:?usage: $0 BASELINE_SERVICE [CANDIDATE_SERVICE] [SECONDS]}"
candidate="${2:-$root/build/bin/varnelo-service}"
seconds="${3:-10}"
command -v wrk >/dev/null || { echo "wrk is needed: apt-get install wrk" >&2; exit 2; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf 'access_key = benchkey\n' > "$work/service.conf"
cat > "$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "key=benchkey"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA

start() {  # program name -> prints the port
  "$1" --config "$work/service.conf" --port 0 > "$work/$2.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$work/$2.log")
    [[ -n "$port" ]] && { echo "$port"; return; }
    sleep 0.1
  done
  echo "$2 did not start" >&2; exit 1
}

# wrk --latency prints "99%  1.23ms"; the figure in milliseconds.
to_ms() { awk '{ v=$1; if (v ~ /us$/) { sub(/us$/,"",v); v/=1000 } else if (v ~ /ms$/) { sub(/ms$/,"",v) } else if (v ~ /s$/) { sub(/s$/,"",v); v*=1000 } printf "%.2f", v }'; }

measure() {  # port clients -> "rps p50 p99 errors"
  local out
  out=$(wrk -t "$(( $2 < 2 ? 1 : 2 ))" -c "$2" -d "${seconds}s" --latency -s "$work/post.lua" "http://127.0.0.1:$1/p_getconn.asp" 2>&1)
  local rps p50 p99 errors
  rps=$(awk '/Requests\/sec/ { printf "%.0f", $2 }' <<<"$out")
  p50=$(awk '$1 == "50%" { print $2 }' <<<"$out" | to_ms)
  p99=$(awk '$1 == "99%" { print $2 }' <<<"$out" | to_ms)
  errors=$(awk '/Socket errors/ { gsub(",", ""); print $4 + $6 + $8 + $10; f=1 } /Non-2xx/ { n=$4 } END { print (f ? "" : "0") (n ? "+" n " non-2xx" : "") }' <<<"$out" | tr -d '\n')
  echo "$rps $p50 $p99 ${errors:-0}"
}

base_port=$(start "$baseline" baseline)
cand_port=$(start "$candidate" candidate)
echo "baseline:  $baseline"
echo "candidate: $candidate"
echo "${seconds}s per level, POST p_getconn.asp, $(nproc) cores"
printf '%-8s | %-32s | %-32s | %s\n' clients "baseline rps / p50 / p99 ms / err" "candidate rps / p50 / p99 ms / err" "rps ratio, p99 ratio"
for clients in 1 50 300; do
  read -r b_rps b_p50 b_p99 b_err < <(measure "$base_port" "$clients")
  read -r c_rps c_p50 c_p99 c_err < <(measure "$cand_port" "$clients")
  ratio_rps=$(awk -v c="$c_rps" -v b="$b_rps" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), c / (b > 0 ? b : 1) }')
  ratio_p99=$(awk -v c="$c_p99" -v b="$b_p99" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), c / (b > 0 ? b : 1) }')
  printf '%-8s | %-32s | %-32s | %s, %s\n' "$clients" "$b_rps / $b_p50 / $b_p99 / $b_err" "$c_rps / $c_p50 / $c_p99 / $c_err" "$ratio_rps" "$ratio_p99"
done

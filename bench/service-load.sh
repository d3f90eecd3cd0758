#!/usr/bin/env bash
# Load figures of the deployed service, in one run so they compare:
# requests/s and p99 latency of the version page at 1, 50 and 300 clients,
# direct to one service instance and through nginx to two, then package
# download throughput direct and through nginx.
#
# usage: bench/service-load.sh [<build folder>] [seconds per run, default 10]
# Needs wrk and nginx (Debian: wrk, nginx-light). Loopback only, free ports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-10}"
command -v wrk >/dev/null || { echo "wrk is not installed (Debian: wrk)" >&2; exit 1; }

work="$(mktemp -d /tmp/varnelo-load.XXXXXX)"
chmod 755 "$work"
cleanup() {
  [[ -f "$work/served/pids" ]] && kill $(cat "$work/served/pids") 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$root/scripts/serve-behind-nginx.sh" --detach --instances 2 --work "$work/served" "$build" >/dev/null
source "$work/served/env"
direct="${INSTANCE_URLS%% *}"

# The program's own question: a form posted to the version page.
cat >"$work/version.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "key=tamrivobedsun&type=vrn"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA

# wrk's summary: requests/s, p99 (ms), transfer/s, and errors (connect/read/write/timeout + non-2xx).
run() {  # url clients [script]
  local threads=2
  [[ $2 -lt 2 ]] && threads=1
  local out
  out="$(wrk -t"$threads" -c"$2" -d"${seconds}s" --timeout 5s --latency ${3:+-s "$3"} "$1" 2>&1)"
  awk '
    /Requests\/sec/ { rps = $2 }
    /^ +99%/ { p = $2; if (p ~ /us$/) { sub(/us/, "", p); p /= 1000 } else if (p ~ /ms$/) { sub(/ms/, "", p) } else if (p ~ /s$/) { sub(/s/, "", p); p *= 1000 } p99 = p }
    /Transfer\/sec/ { tps = $2 }
    /Socket errors/ { gsub(/,/, ""); errors += $4 + $6 + $8 + $10 }
    /Non-2xx/ { errors += $NF }
    END { printf "%s %s %s %d\n", rps, p99, tps, errors }' <<<"$out"
}

echo "Version page (POST p_getversion.asp), ${seconds} s per run, $(nproc) cores shared"
printf '%-8s | %-34s | %-34s | %s\n' clients "direct, 1 instance" "nginx, 2 instances" "nginx/direct req/s"
printf '%-8s | %12s %12s %8s | %12s %12s %8s |\n' "" "req/s" "p99 ms" "errors" "req/s" "p99 ms" "errors"
for clients in 1 50 300; do
  read -r d_rps d_p99 _ d_err < <(run "${direct}p_getversion.asp" "$clients" "$work/version.lua")
  read -r n_rps n_p99 _ n_err < <(run "${NGINX_URL}p_getversion.asp" "$clients" "$work/version.lua")
  ratio="$(awk -v a="$n_rps" -v b="$d_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')"
  printf '%-8s | %12s %12s %8s | %12s %12s %8s | %s\n' "$clients" "$d_rps" "$d_p99" "$d_err" "$n_rps" "$n_p99" "$n_err" "$ratio"
done

size="$(stat -c %s "$build/bin/giz/vrndata.giz")"
echo
echo "Package download (GET vrn_download/vrndata.giz, $size bytes)"
printf '%-8s | %-24s | %-24s | %s\n' clients "direct, 1 instance" "nginx (sendfile)" "nginx/direct downloads/s"
for clients in 1 8; do
  read -r d_rps _ d_tps d_err < <(run "${direct}vrn_download/vrndata.giz" "$clients")
  read -r n_rps _ n_tps n_err < <(run "${NGINX_URL}vrn_download/vrndata.giz" "$clients")
  ratio="$(awk -v a="$n_rps" -v b="$d_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')"
  printf '%-8s | %10s/s %8s dl/s | %10s/s %8s dl/s | %s\n' "$clients" "$d_tps" "$d_rps" "$n_tps" "$n_rps" "$ratio"
done

# What the errors were, as nginx saw them.
echo
echo "nginx answers by status: $(awk '{print $9}' "$work/served/access.log" | sort | uniq -c | awk '{printf "%s x%s  ", $2, $1}')"
reasons="$(sed -e 's/^[0-9\/: ]*\[[a-z]*\] [0-9#]*: \*[0-9]* //' -e 's/, client.*//' "$work/served/error.log" | sort | uniq -c | sort -rn | head -3)"
if [[ -n "$reasons" ]]; then
  echo "nginx errors:"
  echo "$reasons"
fi

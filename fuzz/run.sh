#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-fuzz/) and runs each for a
# given time on its corpus, then prints executions and findings per target.
#
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET ...]
#
# Corpora grow in build-fuzz/corpus/<target> (seeded from fuzz/seeds/<target>
# and, for the Access import, the shared Jet fixtures when present:
# VARNELO_FIXTURES_DIR, default ../shared/fixtures beside the checkout); inputs
# that crash or break a property land in build-fuzz/findings/<target>.
# Not part of CI: run it on purpose.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VARNELO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
all=(fuzz_settings fuzz_rule_page fuzz_response_text fuzz_service_config fuzz_service_form fuzz_package fuzz_jet_import)
[[ $# -gt 0 ]] && targets=("$@") || targets=("${all[@]}")

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNELO_BUILD_FUZZ=ON -DVARNELO_BUILD_TESTS=OFF >/dev/null
fi
nice cmake --build "$build" -j2 --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export QT_QPA_PLATFORM=offscreen
printf '%-20s %12s %10s  %s\n' target execs exec/s findings
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  [[ -d "$root/fuzz/seeds/$t" ]] && cp -n "$root/fuzz/seeds/$t"/* "$corpus"/ 2>/dev/null || true
  jet="${VARNELO_FIXTURES_DIR:-$root/../shared/fixtures}/jet"
  if [[ "$t" == fuzz_jet_import && -d "$jet" ]]; then
    cp -n "$jet"/*.mdb "$jet"/*.accdb "$corpus"/ 2>/dev/null || true
  fi
  log="$build/findings/$t.log"
  # -fork keeps going after a finding, so one run reports all it finds.
  nice "$build/fuzz/$t" "$corpus" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -max_len=$(case "$t" in fuzz_jet_import) echo 4194304;; fuzz_package) echo 1048576;; *) echo 65536;; esac) \
    -artifact_prefix="$findings/" >"$log" 2>&1 || true
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-20s %12s %10s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "$found$([[ $found -gt 0 ]] && echo " (see $findings)")"
done

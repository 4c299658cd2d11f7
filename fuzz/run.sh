#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds and prints its figures.
#   bash fuzz/run.sh BUILD_DIR TARGET SECONDS
# New inputs go to fuzz/corpus-TARGET (not committed); the committed seeds
# are read from fuzz/seeds/TARGET. A failing input is kept under
# BUILD_DIR/artifacts/TARGET/ and the script fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
target=$2
seconds=$3

case $target in
  fuzz_csv) max_len=8192 ;;
  fuzz_entry) max_len=600 ;;
  fuzz_forms) max_len=6 ;;
  fuzz_scores) max_len=$((1 + 64 * 301)) ;;
  fuzz_session) max_len=2048 ;;
  fuzz_whs) max_len=4096 ;;
  *) echo "unknown fuzz target $target" >&2; exit 2 ;;
esac

corpus="$root/fuzz/corpus-$target"
seeds="$root/fuzz/seeds/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
extra=()
[ -f "$root/fuzz/$target.dict" ] && extra+=("-dict=$root/fuzz/$target.dict")
log="$build/$target.log"

set +e
# The target changes into a directory of its own, so every path is absolute.
"$build/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "${extra[@]}" \
  "$corpus" "$seeds" >"$log" 2>&1
status=$?
set -e

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
edges=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
units=$(find "$corpus" -type f | wc -l)
printf '%-13s %5ss  %9s runs  %6s exec/s  cov %5s of %5s edges  ft %6s  corpus %5s\n' \
  "$target" "$seconds" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${edges:-?}" "${ft:-?}" "$units"
if [ "$status" -ne 0 ]; then
  echo "$target FAILED (status $status); log: $log" >&2
  grep -E '^\*\*\*|ERROR|SUMMARY|runtime error' "$log" | head -20 >&2 || true
  exit 1
fi

#!/usr/bin/env bash
# CPU time and wake-ups of the program idling at the main menu, in tmux.
#   bench/idle_bench.sh [BUILD_DIR] [SECONDS]
# Goals: under 0.01 s of CPU in 10 s; at most 2 wake-ups a second.
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
secs=${2:-10}
export PARLENZA_BIN="$build/parlenza"
source "$here/../tests/e2e/lib.sh"

# CPU nanoseconds of all threads, and voluntary + involuntary switches.
cpu_ns() { local t s=0; for t in /proc/"$1"/task/*/schedstat; do s=$((s + $(cut -d' ' -f1 "$t"))); done; echo $s; }
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }
preempted() { awk '/^nonvoluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

e2e_case "idle at the main menu"
e2e_start
e2e_wait_for "Press any key to continue..."
e2e_keys Space
e2e_wait_for "P A R L E N Z A"
sleep 1
pid=$(e2e_pid)
c0=$(cpu_ns "$pid"); w0=$(switches "$pid"); p0=$(preempted "$pid"); t0=$(ticks "$pid")
sleep "$secs"
c1=$(cpu_ns "$pid"); w1=$(switches "$pid"); p1=$(preempted "$pid"); t1=$(ticks "$pid")
hz=$(getconf CLK_TCK)
awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v t=$((t1 - t0)) -v p=$((p1 - p0)) -v s="$secs" -v hz="$hz" 'BEGIN {
  printf "idle at the main menu for %d s\n", s
  printf "  CPU time:   %.5f s (%.4f%% of a core; goal under 0.01 s)\n", c / 1e9, c / 1e9 / s * 100
  printf "              %.2f s in clock ticks of user + system time\n", t / hz
  printf "  wake-ups:   %d, %.2f a second (goal at most 2; voluntary context switches)\n", w, w / s
  printf "  preempted:  %d times\n", p
}'
e2e_keys Escape
e2e_wait_exit

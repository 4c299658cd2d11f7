# shellcheck shell=bash
# Library for the end-to-end tests: runs the parlenza binary in a private tmux
# server, on an 80 x 25 pane, in a fresh empty working directory.
#
#   source "$E2E_LIB"        # PARLENZA_BIN names the binary under test
#
# It sets -u for the script. A script may point PARLENZA_BIN at another
# program of its own before e2e_start.
#
# Sourcing it makes a private temporary directory and removes it, with the
# tmux server and anything still running, when the script exits. Every test
# script gets its own server (own socket), so scripts can run side by side.
#
# Variables
#   E2E_WORK     the program's working directory, empty at each e2e_case:
#                put fixture files here before e2e_start
#   E2E_TMP      the script's private directory (socket, wrapper files)
#   E2E_TIMEOUT  seconds a wait gives up after (default 20)
#   E2E_STATUS   the program's exit status, set by e2e_wait_exit
#                (128 + n when signal n ended it)
#
# Running
#   e2e_case NAME            start a new case: ends the previous program and
#                            its server, gives a fresh empty E2E_WORK
#   e2e_start [VAR=VALUE...] start $PARLENZA_BIN in E2E_WORK with these
#                            additions to its environment (once a case)
#   e2e_keys KEY...          send keys by tmux name: Escape Enter Tab BSpace
#                            Up Down Left Right Home End PageUp PageDown
#                            IC DC F1..F10 C-c C-z, or single characters
#   e2e_type TEXT            type the text literally (UTF-8)
#   e2e_pid                  the program's process id
#   e2e_signal SIG           send a signal (TERM, HUP, CONT...) to the program
#   e2e_resize COLS ROWS     resize the pane
#   e2e_restart [VAR=VALUE...]  start the program again in the same E2E_WORK
#                            (files kept), ending the one running
#   e2e_second [DIR [VAR=VALUE...]]  run another copy of $PARLENZA_BIN in DIR
#                            (default E2E_WORK) outside the pane, on a
#                            terminal of its own nothing types on, for at
#                            most 10 s; sets
#                            E2E_SECOND_STATUS and E2E_SECOND_ERR (its
#                            standard error; its output is dropped)
#   e2e_lock_free FILE       true when no process holds a lock on FILE
#
# Waiting (each fails the test with a screen dump on timeout)
#   e2e_wait_for TEXT [SECS]       the screen shows TEXT (a plain string)
#   e2e_wait_gone TEXT [SECS]      the screen no longer shows TEXT
#   e2e_wait_row ROW TEXT [SECS]   row ROW (1..25) reads TEXT, trailing blanks dropped
#   e2e_wait_exit [SECS]           the program has ended; sets E2E_STATUS
#   e2e_wait_stopped [SECS]        the program is stopped (Ctrl-Z)
#   e2e_resume               after Ctrl-Z: bring the program back (fg)
#
# Looking
#   e2e_screen               the screen, 25 lines
#   e2e_row ROW              one row, trailing blanks dropped
#   e2e_cells ROW COL N      N characters of row ROW from column COL
#
# Checking (each fails the test with a screen dump)
#   e2e_expect_row ROW TEXT
#   e2e_expect_cells ROW COL TEXT
#   e2e_expect_eq ACTUAL EXPECTED WHAT
#   e2e_expect_status N      after e2e_wait_exit
#   e2e_expect_restored      the terminal is as before the program: same tty
#                            modes, main screen, cursor shown, keypad mode off
#   e2e_expect_shell_usable  after the program ended: a shell runs in the pane
#                            and answers a typed command
#   e2e_fail MESSAGE         fail the test now
#
# Fixtures
#   e2e_record KEY LAST FIRST [START]  one 301-byte golfer record with no
#                            scores, handicap 0, unmarked, on stdout (ASCII
#                            texts): e2e_record SMITH Smith John >>"$E2E_WORK/Scores.Ran"
#
# The pane runs a wrapper that notes the tty modes, runs the program as a
# foreground job, notes its exit status and the tty modes again, then starts
# an interactive shell.

set -u

if [ -z "${PARLENZA_BIN:-}" ] || [ ! -x "${PARLENZA_BIN}" ]; then
  echo "e2e: PARLENZA_BIN must name the parlenza binary (got '${PARLENZA_BIN:-}')" >&2
  exit 1
fi
for tool in tmux stty; do
  command -v "$tool" >/dev/null 2>&1 || { echo "e2e: $tool is needed" >&2; exit 1; }
done

export LC_ALL=C.UTF-8
unset TMUX TMUX_PANE
E2E_TIMEOUT=${E2E_TIMEOUT:-20}
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/parlenza-e2e.XXXXXX")
E2E_WORK=""
E2E_STATUS=""
E2E_CASE=""
E2E_RUN=""   # the current case's wrapper files
E2E_SOCK=""
_e2e_cases=0

_e2e_tmux() { tmux -S "$E2E_SOCK" "$@"; }

_e2e_pid_alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

# Ends the current case's program and server.
_e2e_stop_case() {
  [ -n "$E2E_SOCK" ] || return 0
  local pid=""
  [ -f "$E2E_RUN/pid" ] && pid=$(cat "$E2E_RUN/pid" 2>/dev/null)
  if _e2e_pid_alive "$pid"; then
    kill -CONT "$pid" 2>/dev/null
    kill -TERM "$pid" 2>/dev/null
    local i
    for i in $(seq 1 40); do _e2e_pid_alive "$pid" || break; sleep 0.05; done
    _e2e_pid_alive "$pid" && kill -KILL "$pid" 2>/dev/null
  fi
  _e2e_tmux kill-server >/dev/null 2>&1
  E2E_SOCK=""
}

_e2e_cleanup() {
  _e2e_stop_case
  [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
}
trap _e2e_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

e2e_case() {
  _e2e_stop_case
  _e2e_cases=$((_e2e_cases + 1))
  E2E_CASE=$1
  E2E_RUN="$E2E_TMP/case$_e2e_cases"
  E2E_WORK="$E2E_RUN/work"
  E2E_STATUS=""
  mkdir -p "$E2E_WORK"
  echo "--- $E2E_CASE"
}

_e2e_write_wrapper() {
  cat >"$E2E_RUN/run.sh" <<'EOF'
#!/usr/bin/env bash
# $1: the case's directory; the rest: the program and its arguments.
dir=$1; shift
# Trapped, not ignored: the program gets the default actions back. A hang-up
# means the test is being cleaned up.
gone=0
trap ':' INT TERM QUIT TSTP
trap 'gone=1' HUP
# Job control, as in a login shell: the program is a foreground job of its
# own, so Ctrl-Z stops it and e2e_resume brings it back with fg.
set -m
stty -g >"$dir/stty.before" 2>/dev/null
bash -c 'echo $$ >"$0/pid"; exec "$@"' "$dir" "$@"
status=$?
while [ "$status" -eq 148 ]; do
  until [ -e "$dir/resume" ]; do
    [ "$gone" = 0 ] && [ -d "$dir" ] && [ -n "$(jobs -p)" ] || exit 1
    sleep 0.05
  done
  rm -f "$dir/resume"
  fg %% >/dev/null
  status=$?
done
stty -g >"$dir/stty.after" 2>/dev/null
echo "$status" >"$dir/status.new" && mv "$dir/status.new" "$dir/status"
trap - INT TERM HUP QUIT TSTP
export PS1='e2e$ ' HISTFILE=/dev/null
exec bash --norc --noprofile -i
EOF
}

e2e_start() {
  [ -n "$E2E_RUN" ] || e2e_case "default"
  _e2e_write_wrapper
  E2E_SOCK="$E2E_RUN/tmux.sock"
  local term=screen
  infocmp tmux-256color >/dev/null 2>&1 && term=tmux-256color
  cat >"$E2E_RUN/tmux.conf" <<EOF
set -g status off
set -s escape-time 0
set -g default-terminal "$term"
set -g default-size 80x25
set -g history-limit 0
set -g remain-on-exit on
EOF
  local cmd
  cmd=$(printf '%q ' env "$@" bash "$E2E_RUN/run.sh" "$E2E_RUN" "$PARLENZA_BIN")
  if ! tmux -u -S "$E2E_SOCK" -f "$E2E_RUN/tmux.conf" new-session -d -s e2e \
      -x 80 -y 25 -c "$E2E_WORK" "$cmd"; then
    e2e_fail "tmux did not start"
  fi
  local size
  size=$(_e2e_tmux display-message -p -t e2e '#{pane_width}x#{pane_height}')
  [ "$size" = "80x25" ] || e2e_fail "pane is $size, not 80x25"
  local i
  for i in $(seq 1 $((E2E_TIMEOUT * 20))); do
    [ -s "$E2E_RUN/pid" ] && return 0
    sleep 0.05
  done
  e2e_fail "the program did not start"
}

e2e_restart() {
  _e2e_stop_case
  rm -f "$E2E_RUN/pid" "$E2E_RUN/status" "$E2E_RUN/stty.before" "$E2E_RUN/stty.after"
  E2E_STATUS=""
  e2e_start "$@"
}

e2e_second() {
  local dir=${1:-$E2E_WORK}
  [ $# -gt 0 ] && shift
  # On a pseudo-terminal of its own, which nothing types on: without one the
  # program would stop at once for want of a terminal.
  E2E_SECOND_ERR=$(cd "$dir" && env TERM=xterm-256color "$@" python3 -c '
import os, subprocess, sys
_, tty = os.openpty()
try:
    done = subprocess.run(sys.argv[1:], stdin=tty, stdout=tty, stderr=subprocess.PIPE, timeout=10)
    status, err = done.returncode, done.stderr
except subprocess.TimeoutExpired as late:
    status, err = 124, late.stderr or b""
sys.stderr.buffer.write(err)
sys.exit(128 - status if status < 0 else status)
' "$PARLENZA_BIN" 2>&1 >/dev/null)
  E2E_SECOND_STATUS=$?
}

e2e_lock_free() {
  python3 - "$1" <<'PY'
import fcntl, os, struct, sys
F_OFD_GETLK = 36
fd = os.open(sys.argv[1], os.O_RDWR)
probe = struct.pack("hhqqi", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
answer = fcntl.fcntl(fd, F_OFD_GETLK, probe)
sys.exit(0 if struct.unpack("hhqqi", answer)[0] == fcntl.F_UNLCK else 1)
PY
}

e2e_pid() { cat "$E2E_RUN/pid"; }

e2e_keys() { _e2e_tmux send-keys -t e2e "$@"; }

e2e_type() { _e2e_tmux send-keys -t e2e -l -- "$1"; }

e2e_signal() { kill -s "$1" "$(e2e_pid)"; }

e2e_resize() { _e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

e2e_screen() { _e2e_tmux capture-pane -p -N -t e2e 2>/dev/null; }

e2e_row() {
  local line
  line=$(e2e_screen | sed -n "${1}p")
  printf '%s\n' "${line%"${line##*[! ]}"}"
}

e2e_cells() {
  local line
  line=$(e2e_screen | sed -n "${1}p")
  printf '%s\n' "${line:$(($2 - 1)):$3}"
}

_e2e_dump() {
  echo "---- screen (case: $E2E_CASE) ----"
  local n=0 line
  while IFS= read -r line; do
    n=$((n + 1))
    printf '%2d|%s\n' "$n" "$line"
  done < <(e2e_screen)
  echo "----"
}

e2e_fail() {
  echo "FAIL ($E2E_CASE): $1" >&2
  [ -n "$E2E_SOCK" ] && _e2e_dump >&2
  exit 1
}

# Polls until the command succeeds; false after the timeout.
_e2e_poll() {
  local secs=$1; shift
  local end=$((SECONDS + secs))
  while :; do
    "$@" && return 0
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}

_e2e_shows() { e2e_screen | grep -qF -- "$1"; }
_e2e_hides() { ! _e2e_shows "$1"; }
_e2e_row_is() { [ "$(e2e_row "$1")" = "$2" ]; }
_e2e_ended() { [ -f "$E2E_RUN/status" ]; }
_e2e_stopped() { [ "$(awk '{print $3}' "/proc/$(e2e_pid)/stat" 2>/dev/null)" = "T" ]; }

e2e_wait_for() {
  _e2e_poll "${2:-$E2E_TIMEOUT}" _e2e_shows "$1" || e2e_fail "waited for: $1"
}

e2e_wait_gone() {
  _e2e_poll "${2:-$E2E_TIMEOUT}" _e2e_hides "$1" || e2e_fail "still shown: $1"
}

e2e_wait_row() {
  _e2e_poll "${3:-$E2E_TIMEOUT}" _e2e_row_is "$1" "$2" ||
    e2e_fail "row $1: waited for '$2', it reads '$(e2e_row "$1")'"
}

e2e_wait_exit() {
  _e2e_poll "${1:-$E2E_TIMEOUT}" _e2e_ended || e2e_fail "the program did not end"
  E2E_STATUS=$(cat "$E2E_RUN/status")
}

e2e_wait_stopped() {
  _e2e_poll "${1:-$E2E_TIMEOUT}" _e2e_stopped || e2e_fail "the program did not stop"
}

e2e_resume() { touch "$E2E_RUN/resume"; }

e2e_expect_eq() {
  [ "$1" = "$2" ] || e2e_fail "$3: expected '$2', got '$1'"
}

e2e_expect_row() { e2e_expect_eq "$(e2e_row "$1")" "$2" "row $1"; }

e2e_expect_cells() {
  e2e_expect_eq "$(e2e_cells "$1" "$2" "${#3}")" "$3" "row $1 from column $2"
}

e2e_expect_status() {
  [ -n "$E2E_STATUS" ] || e2e_wait_exit
  e2e_expect_eq "$E2E_STATUS" "$1" "exit status"
}

e2e_expect_restored() {
  local now
  if _e2e_ended; then
    now=$(cat "$E2E_RUN/stty.after")
  else
    now=$(stty -g <"$(_e2e_tmux display-message -p -t e2e '#{pane_tty}')")
  fi
  e2e_expect_eq "$now" "$(cat "$E2E_RUN/stty.before")" "tty modes"
  local flags
  flags=$(_e2e_tmux display-message -p -t e2e \
    'alternate=#{alternate_on} cursor=#{cursor_flag} keypad=#{keypad_cursor_flag}#{keypad_flag}')
  e2e_expect_eq "$flags" "alternate=0 cursor=1 keypad=00" "terminal state"
}

e2e_expect_shell_usable() {
  _e2e_ended || e2e_fail "the program is still running"
  e2e_type 'echo "shell $((6 * 7)) ok"'
  e2e_keys Enter
  e2e_wait_for "shell 42 ok"
}

e2e_record() {
  local key=$1 last=$2 first=$3 start=${4:-01-01-24}
  # Key, start date, first, last, count " 0 ", handicap 0.0, mark blank,
  # then twenty empty score slots.
  printf '%-20.20s%-8.8s%-10.10s%-15.15s 0 \0\0\0\0 ' "$key" "$start" "$first" "$last"
  head -c 240 /dev/zero
}

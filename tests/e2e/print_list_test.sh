#!/usr/bin/env bash
# The club list through the real binary: menu 3, the two questions, the sheet
# in "Printer.txt"; a printer that cannot be opened, shown and survived; a
# printer command that gets the sheet without writing on the screen; and the
# printers that must never reach the data or hang the program: the records
# file through a link, FIFOs with and without a reader, a command that never
# ends, a command planted in the data folder.
source "$E2E_LIB"

# One 301-byte record: key, start, first, last, count (3 characters), the
# handicap's four bytes as printf escapes, the mark; no scores.
record() {
  printf '%-20.20s%-8.8s%-10.10s%-15.15s%-3.3s' "$1" "$2" "$3" "$4" "$5"
  printf "$6"
  printf '%s' "$7"
  head -c 240 /dev/zero
}

fixture() {
  {
    record JONES 04-01-19 Mary Jones ' 0 ' '\x00\x00\x00\x00' ' '
    record ADAMS 03-15-21 Ann Adams ' 20' '\x00\x00\x48\x41' ' '   # 12.5
    record BROWN 01-01-24 Bob Montgomery-Ash ' 3 ' '\x00\x00\x00\x00' '*'
  } >"$E2E_WORK/Scores.Ran"
}

to_menu() {
  e2e_wait_for "Press any key to continue..."
  e2e_keys Space
  e2e_wait_for "P A R L E N Z A"
}

answer_questions() {
  e2e_keys 3
  e2e_wait_for "Input name of your golf group:? "
  e2e_type "north club"
  e2e_keys Enter
  e2e_wait_for "Enter Date to be put on list.? "
  e2e_type "06-15-2024"
  e2e_keys Enter
  e2e_wait_for "Put paper in printer on first line below perforation."
  e2e_expect_cells 10 7 " Press <CR> to begin printing."
  e2e_keys Enter
}

# Items at columns 1, 15, 29, 43 and 57.
zones() { printf '%-14s%-14s%-14s%-14s%s' "$@"; }

expected_sheet() {
  local eq minus
  eq=$(printf '=%.0s' $(seq 77))
  minus=$(printf -- '-%.0s' $(seq 77))
  {
    printf '\n\n\n\n\n'
    echo "$eq"
    printf '%19s%s\n' '' ' * * * NORTH CLUB * * * '
    echo "$minus"
    echo ' LIST DATE :06-15-2024'
    echo "$eq"
    zones ' LAST NAME' 'FIRST NAME' 'START DATE' 'TOTAL SCORES' 'HANDICAP'; echo
    echo "$eq"
    zones Adams Ann 03-15-21 ' 20 ' '12.5'; echo
    # A 14-character last name: the zones move on by one and the handicap
    # wraps to a line of its own.
    printf '%-28s%-14s%-14s%s\n' Montgomery-Ash Bob 01-01-24 ' 3 '
    echo ' 0.0'
    zones Jones Mary 04-01-19 ' 0 ' ' 0.0'; echo
    echo "$eq"
  } | sed 's/$/\r/'
}

e2e_case "club list to Printer.txt"
fixture
e2e_start
to_menu
answer_questions
e2e_wait_for "There are currently"
if ! cmp -s <(expected_sheet) "$E2E_WORK/Printer.txt"; then
  diff <(expected_sheet | cat -A) <(cat -A "$E2E_WORK/Printer.txt") >&2
  e2e_fail "Printer.txt differs from the expected sheet"
fi
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "a printer that cannot be opened"
fixture
e2e_start PARLENZA_PRINTER=/nonexistent-dir/list.txt
to_menu
answer_questions
e2e_wait_for "Cannot open /nonexistent-dir/list.txt: No such file or directory"
e2e_expect_cells 23 27 " Press any key to continue "
e2e_keys x
e2e_wait_for "There are currently"
e2e_expect_eq "$(ls "$E2E_WORK")" "$(printf 'History.db\nScores.Ran')" "files in the working directory"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "a pipe to a command that must not write on the screen"
fixture
printf '%s\n' '#!/bin/sh' 'cat >"$1"' 'echo "request id is clubhouse-1 (1 file(s))"' \
  'echo "lp: a warning" >&2' >"$E2E_TMP/fake-lp"
chmod +x "$E2E_TMP/fake-lp"
e2e_start "PARLENZA_PRINTER=|$E2E_TMP/fake-lp $E2E_WORK/got.txt"
to_menu
answer_questions
e2e_wait_for "There are currently"
if e2e_screen | grep -q -e "request id" -e "warning"; then e2e_fail "the command wrote on the screen"; fi
cmp -s <(expected_sheet) "$E2E_WORK/got.txt" || e2e_fail "the command did not get the sheet"
[ -e "$E2E_WORK/Printer.txt" ] && e2e_fail "Printer.txt was written as well"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

back_at_menu() {
  e2e_keys x
  e2e_wait_for "There are currently"
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_status 0
}

e2e_case "the records file through a link is refused"
fixture
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/Scores.before"
ln -s Scores.Ran "$E2E_WORK/sheets.prn"
e2e_start PARLENZA_PRINTER=sheets.prn
to_menu
answer_questions
e2e_wait_for "Cannot print to sheets.prn: it is one of Parlenza's data files"
back_at_menu
cmp -s "$E2E_TMP/Scores.before" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran changed"

e2e_case "a FIFO nobody reads"
fixture
mkfifo "$E2E_WORK/sheets.fifo"
e2e_start PARLENZA_PRINTER=sheets.fifo
to_menu
answer_questions
e2e_wait_for "Cannot open sheets.fifo: the FIFO has no reader"
back_at_menu

e2e_case "a FIFO with a reader gets the sheet"
fixture
mkfifo "$E2E_WORK/sheets.fifo"
# Waiting in its open, it counts as a reader; it ends when the job closes
# the FIFO (or, should the test fail, after a minute).
timeout 60 cat "$E2E_WORK/sheets.fifo" >"$E2E_WORK/got.txt" 2>/dev/null </dev/null &
reader=$!
e2e_start PARLENZA_PRINTER=sheets.fifo
to_menu
answer_questions
e2e_wait_for "There are currently"
wait "$reader"
cmp -s <(expected_sheet) "$E2E_WORK/got.txt" || e2e_fail "the reader did not get the sheet"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

# The club list printed to a command that never ends, up to the wait for it;
# the command's process id in pid.
print_to_never_ending() {
  fixture
  printf '%s\n' '#!/bin/sh' "echo \$\$ >$E2E_TMP/never.pid" 'exec sleep 1000' >"$E2E_TMP/never"
  chmod +x "$E2E_TMP/never"
  rm -f "$E2E_TMP/never.pid"
  e2e_start "PARLENZA_PRINTER=|$E2E_TMP/never"
  to_menu
  answer_questions
  # The long temporary path is cut at its start to fit the row.
  e2e_wait_for "/never to finish. Press <Esc> to abandon the job."
  pid=$(cat "$E2E_TMP/never.pid")
}
# Ended and reaped, or at least ended (a zombie waiting for its new parent).
_gone() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
expect_gone() {
  local i
  for i in $(seq 1 100); do _gone "$1" && return 0; sleep 0.05; done
  e2e_fail "the printer command $1 is still running"
}

e2e_case "a command that never ends: the wait is shown, the clock runs, Esc abandons it"
print_to_never_ending
first=$(e2e_cells 2 68 8)
sleep 1.2
second=$(e2e_cells 2 68 8)
[ "$first" != "$second" ] || e2e_fail "the clock stopped at $first"
kill -0 "$pid" || e2e_fail "the command is not running"
e2e_keys Escape
e2e_wait_for "Print job to $E2E_TMP/never abandoned"
expect_gone "$pid"
back_at_menu

e2e_case "SIGTERM while waiting for the command ends both"
print_to_never_ending
e2e_signal TERM
e2e_wait_exit
e2e_expect_status 143
e2e_expect_restored
expect_gone "$pid"

e2e_case "a command planted in the data folder is never run"
fixture
printf '%s\n' '#!/bin/sh' ": >$E2E_WORK/planted-ran" 'cat >/dev/null' >"$E2E_WORK/lp"
mkdir "$E2E_TMP/bin"
printf '%s\n' '#!/bin/sh' "cat >$E2E_WORK/got.txt" >"$E2E_TMP/bin/lp"
chmod +x "$E2E_WORK/lp" "$E2E_TMP/bin/lp"
# The empty entry, the current directory, comes first.
e2e_start "PATH=:$E2E_TMP/bin:/usr/bin:/bin" "PARLENZA_PRINTER=|lp"
to_menu
answer_questions
e2e_wait_for "There are currently"
[ -e "$E2E_WORK/planted-ran" ] && e2e_fail "the planted lp was run"
cmp -s <(expected_sheet) "$E2E_WORK/got.txt" || e2e_fail "the lp on PATH did not get the sheet"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

echo "print_list: 9 passed, 0 failed"

#!/usr/bin/env bash
# The club list through the real binary: menu 3, the two questions, the sheet
# in "Printer.txt"; a printer that cannot be opened, shown and survived; and
# a printer command that gets the sheet without writing on the screen.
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
e2e_expect_eq "$(ls "$E2E_WORK")" "Scores.Ran" "files in the working directory"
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

echo "print_list: 3 passed, 0 failed"

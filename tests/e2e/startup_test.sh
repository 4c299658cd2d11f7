#!/usr/bin/env bash
# Start-up and the main menu through the real binary: the welcome screen, the
# record count, wrong keys, the ways out and handing over to Vandrel4.
source "${E2E_LIB:?E2E_LIB names tests/e2e/lib.sh}"

MENU_TITLE="P A R L E N Z A"
COUNT_COL=20

# Starts the program and takes it past the welcome screen to the menu.
to_menu() {
  e2e_start "$@"
  e2e_wait_for "Press any key to continue..."
  e2e_keys Space
  e2e_wait_for "$MENU_TITLE"
}

e2e_case "empty directory: welcome, Scores.Ran created, count 0"
e2e_start
e2e_wait_for "Welcome to Parlenza"
e2e_wait_for "There are no records in the Scores.Ran file"
e2e_wait_for "Press any key to continue..."
[ -f "$E2E_WORK/Scores.Ran" ] || e2e_fail "Scores.Ran was not created"
e2e_expect_eq "$(stat -c %s "$E2E_WORK/Scores.Ran")" 0 "size of Scores.Ran"
e2e_expect_cells 10 20 "╔═══"
e2e_expect_cells 8 18 "█"
e2e_expect_cells 9 19 "░"
e2e_keys Space
e2e_wait_for "$MENU_TITLE"
e2e_expect_cells 4 $COUNT_COL "There are currently 0 records in the file"
e2e_expect_cells 1 1 "╔══"
e2e_expect_cells 1 80 "╗"
e2e_expect_cells 3 1 "╠"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "fixture: three records and stray bytes are counted, nothing written"
{
  e2e_record JONES Jones Mary
  e2e_record ADAMS Adams Peter
  e2e_record BROWN Brown Ann
  printf '%98s' "stray"
} >"$E2E_WORK/Scores.Ran"
before=$(md5sum <"$E2E_WORK/Scores.Ran")
e2e_start
e2e_wait_for "3 records have been sorted and indexed"
e2e_keys Space
e2e_wait_for "$MENU_TITLE"
e2e_expect_cells 4 $COUNT_COL "There are currently 3 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "$(md5sum <"$E2E_WORK/Scores.Ran")" "$before" "Scores.Ran after a start and Esc"

e2e_case "a plain C locale still gets the box drawing"
to_menu LC_ALL=C LANG=C
e2e_expect_cells 1 1 "╔═══"
e2e_keys Escape
e2e_wait_exit

e2e_case "a records file that cannot be opened stops the program, terminal restored"
mkdir "$E2E_WORK/Scores.Ran"
e2e_start
e2e_wait_exit
e2e_expect_status 1
e2e_wait_for "Scores.Ran"
e2e_expect_restored

e2e_case "more records than a record number can name: refused, file untouched"
truncate -s $((32768 * 301)) "$E2E_WORK/Scores.Ran"
before=$(stat -c '%s %Y' "$E2E_WORK/Scores.Ran")
e2e_start
e2e_wait_exit
e2e_expect_status 1
e2e_wait_for "32768"
e2e_expect_restored
e2e_expect_eq "$(stat -c '%s %Y' "$E2E_WORK/Scores.Ran")" "$before" "size and time of Scores.Ran"

e2e_case "keys that are no choice bring the wrong-number message"
to_menu
for key in X PageDown F1 é; do
  if [ ${#key} -eq 1 ]; then e2e_type "$key"; else e2e_keys "$key"; fi
  e2e_wait_for "Wrong Number ! Press any key to continue"
  # The dismissing key is not a choice: the menu comes back, not a screen.
  e2e_keys 1
  e2e_wait_gone "Wrong Number"
  e2e_wait_for "$MENU_TITLE"
  e2e_expect_cells 4 $COUNT_COL "There are currently 0 records"
done
# A character code page 437 lacks is refused: no key reaches the menu.
e2e_type "€"
sleep 0.5
e2e_expect_row 22 ""
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

for key in Escape 8; do
  e2e_case "$key ends the program and leaves the shell usable"
  to_menu
  e2e_keys "$key"
  e2e_wait_exit
  e2e_expect_status 0
  e2e_expect_restored
  e2e_expect_shell_usable
done

# A stand-in Vandrel4 that shows where it runs and which files it got.
make_vandrel4() {
  mkdir -p "$1"
  cat >"$1/Vandrel4" <<EOF
#!/bin/sh
pwd >"$E2E_RUN/vandrel4.cwd"
ls -l /proc/\$\$/fd >"$E2E_RUN/vandrel4.fds" 2>&1
echo "Vandrel4 is running"
read line
exit 7
EOF
  chmod +x "$1/Vandrel4"
}

# A program of that name in the data folder, which must never be run.
plant_vandrel4() {
  printf '#!/bin/sh\ntouch "%s/planted.ran"\n' "$E2E_RUN" >"$E2E_WORK/Vandrel4"
  chmod +x "$E2E_WORK/Vandrel4"
}

e2e_case "7 hands over to Vandrel4 from PATH, never the current directory"
make_vandrel4 "$E2E_RUN/bin"
plant_vandrel4
to_menu PATH=".::$E2E_RUN/bin:$PATH"
e2e_keys 7
e2e_wait_for "Vandrel4 is running"
e2e_expect_restored
e2e_keys Enter
e2e_wait_exit
e2e_expect_status 7
e2e_expect_eq "$(cat "$E2E_RUN/vandrel4.cwd")" "$E2E_WORK" "Vandrel4's directory"
grep -q "Scores.Ran" "$E2E_RUN/vandrel4.fds" && e2e_fail "Vandrel4 got Scores.Ran open"
[ -e "$E2E_RUN/planted.ran" ] && e2e_fail "the Vandrel4 of the data folder ran"

e2e_case "7 without a Vandrel4: File not found, status 1"
plant_vandrel4
to_menu PATH=".:bin::/usr/bin:/bin"
e2e_keys 7
e2e_wait_exit
e2e_expect_status 1
e2e_wait_for "File not found"
e2e_expect_restored
[ -e "$E2E_RUN/planted.ran" ] && e2e_fail "the Vandrel4 of the data folder ran"

for sig in TERM HUP INT; do
  e2e_case "SIG$sig at the menu restores the terminal"
  to_menu
  if [ "$sig" = INT ]; then e2e_keys C-c; else e2e_signal "$sig"; fi
  e2e_wait_exit
  e2e_expect_status $((128 + $(kill -l "$sig")))
  e2e_expect_restored
  e2e_expect_shell_usable
done

e2e_case "Ctrl-Z gives the terminal back; the screen comes back on resume"
to_menu
e2e_keys C-z
e2e_wait_stopped
e2e_expect_restored
e2e_resume
e2e_wait_for "$MENU_TITLE"
e2e_expect_cells 4 $COUNT_COL "There are currently 0 records in the file"
# The arrows still arrive as keys, not as Esc and letters: keypad mode is back.
e2e_keys Up
e2e_wait_for "Wrong Number"
e2e_keys Escape Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "a small terminal gets a notice; full size redraws everything"
to_menu
e2e_resize 60 20
e2e_wait_for "at least 80 columns and 25 rows"
# Keys typed at the notice are for a screen nobody can see.
e2e_keys X
sleep 0.3
e2e_resize 80 25
e2e_wait_for "$MENU_TITLE"
e2e_expect_cells 4 $COUNT_COL "There are currently 0 records in the file"
e2e_expect_cells 20 1 "╚═══"
e2e_expect_row 22 ""
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

echo "PASS"

#!/usr/bin/env bash
# Keys through the real terminal: Esc then Enter as the screens ask for it,
# keys nobody names, slow links and ESCDELAY, the xterm sequences on
# terminals whose terminfo lacks them, a window too small, and terminals
# that cannot be drawn on.
source "${E2E_LIB:?E2E_LIB names tests/e2e/lib.sh}"

MENU_TITLE="P A R L E N Z A"

two_golfers() {
  {
    e2e_record JONES Jones Jo
    e2e_record ADAMS Adams Al
  } >"$E2E_WORK/Scores.Ran"
}

# Starts the program and takes it to the main menu.
to_menu() {
  e2e_start "$@"
  e2e_wait_for "Press any key to continue..."
  e2e_keys Space
  e2e_wait_for "$MENU_TITLE"
}

# From the main menu to the record view of ADAMS, position 1 of 2.
to_record_view() {
  e2e_type 5
  e2e_wait_for "Press <Enter> to view a record"
  e2e_keys Enter
  e2e_wait_for "Key Name: "
  e2e_type a
  e2e_keys Enter
  e2e_wait_for "Record Number: 1 of 2"
}

# Writes bytes (hex, one argument each) into the pane, a pause between them.
slow_bytes() {
  local pause=$1; shift
  local byte
  for byte in "$@"; do
    _e2e_tmux send-keys -t e2e -H "$byte"
    sleep "$pause"
  done
}

# Esc where it leaves the program (the main menu, the too-small notice): status 0.
quit_with_esc() {
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_status 0
}

# The menu stays as it is for a while: no screen opened, no message.
expect_menu_stays() {
  sleep 0.5
  e2e_wait_for "$MENU_TITLE" 1
  e2e_expect_row 22 ""
}

for how in apart together; do
  e2e_case "Esc then Enter ($how) at the schedule options: main menu, no wrong number"
  to_menu
  e2e_type 4
  e2e_wait_for "Enter ESCAPE and then Carriage Return to exit from procedure."
  if [ $how = apart ]; then
    e2e_keys Escape
    sleep 0.3   # past the Esc delay, well within the second
    e2e_keys Enter
  else
    e2e_keys Escape Enter   # in one write, as a script or a quick hand sends them
  fi
  e2e_wait_for "$MENU_TITLE"
  expect_menu_stays
  quit_with_esc
done

e2e_case "Esc then Enter at the printed record's question stays in the record view"
two_golfers
to_menu
to_record_view
e2e_type p
e2e_wait_for "Enter choice? "
e2e_keys Escape
sleep 0.3
e2e_keys Enter
e2e_wait_for "Record Number: 1 of 2"
sleep 0.5
e2e_wait_for "Record Number: 1 of 2" 1
[ -e "$E2E_WORK/Printer.txt" ] && e2e_fail "something was printed"
# The view still takes its keys.
e2e_keys PageDown
e2e_wait_for "Record Number: 2 of 2"
e2e_keys Escape
e2e_wait_for "$MENU_TITLE"
quit_with_esc

for key in C-PageDown M-a S-Left C-Home F12; do
  e2e_case "$key in the record view returns to the main menu and opens nothing"
  two_golfers
  to_menu
  to_record_view
  e2e_keys "$key"
  e2e_wait_for "$MENU_TITLE"
  # Alt-a read as Esc and a would have opened the browse screen.
  expect_menu_stays
  quit_with_esc
done

e2e_case "a PgDn whose bytes come 60 ms apart is PgDn"
two_golfers
to_menu
to_record_view
slow_bytes 0.06 1b 5b 36 7e
e2e_wait_for "Record Number: 2 of 2"
e2e_keys Escape
e2e_wait_for "$MENU_TITLE"
quit_with_esc

e2e_case "with ESCDELAY=10 the same bytes are Esc: the program ends at the menu"
to_menu ESCDELAY=10
slow_bytes 0.06 1b 5b 36 7e
e2e_wait_exit
e2e_expect_status 0
e2e_expect_restored

e2e_case "ESCDELAY that is no number: the usual delay"
two_golfers
to_menu ESCDELAY=soon
to_record_view
slow_bytes 0.06 1b 5b 36 7e
e2e_wait_for "Record Number: 2 of 2"
e2e_keys Escape
e2e_wait_for "$MENU_TITLE"
e2e_keys Escape
e2e_wait_exit

for term in vt100 linux screen; do
  e2e_case "TERM=$term: the editing keys edit, PgDn and PgUp page, Ctrl-PgDn leaves"
  two_golfers
  to_menu TERM=$term
  e2e_type 5
  e2e_wait_for "Press <Enter> to view a record"
  e2e_keys Enter
  e2e_wait_for "Key Name: "
  # d, Home, xa, Left, Left, Delete, End: "ad"
  e2e_type d
  e2e_keys Home
  e2e_type xa
  e2e_keys Left Left DC End
  e2e_wait_for "Key Name: ad"
  e2e_keys Enter
  e2e_wait_for "Record Number: 1 of 2"
  e2e_keys PageDown
  e2e_wait_for "Record Number: 2 of 2"
  e2e_keys PageUp
  e2e_wait_for "Record Number: 1 of 2"
  # A key the terminfo entry does not know is still one key.
  e2e_keys C-PageDown
  e2e_wait_for "$MENU_TITLE"
  expect_menu_stays
  quit_with_esc
done

e2e_case "80x24: the notice names both sizes; Esc quits, terminal restored"
e2e_start
e2e_resize 80 24
e2e_wait_for "at least 80 columns and 25 rows"
e2e_wait_for "This one has 80 columns and 24 rows."
e2e_wait_for "press Esc to quit"
e2e_resize 70 24
e2e_wait_for "This one has 70 columns and 24 rows."
quit_with_esc
e2e_expect_restored
e2e_expect_shell_usable

e2e_case "80x24 at the menu: growing to 80x25 goes on"
to_menu
e2e_resize 80 24
e2e_wait_for "This one has 80 columns and 24 rows."
e2e_type 8   # not a way out here
sleep 0.3
e2e_resize 80 25
e2e_wait_for "$MENU_TITLE"
e2e_expect_cells 20 1 "╚═══"
quit_with_esc

e2e_case "80x24: Ctrl-C ends the program, terminal restored"
e2e_start
e2e_resize 80 24
e2e_wait_for "This one has 80 columns and 24 rows."
e2e_keys C-c
e2e_wait_exit
e2e_expect_status 130
e2e_expect_restored

for term in dumb no-such-terminal unset; do
  e2e_case "TERM=$term: refused before anything is drawn, status 1"
  # e2e_start hands its words to env(1), so -u TERM takes TERM away.
  if [ $term = unset ]; then e2e_start -u TERM; else e2e_start TERM=$term; fi
  e2e_wait_exit
  e2e_expect_status 1
  e2e_expect_row 1 "Parlenza cannot run on this terminal:"
  case $term in
    dumb) e2e_expect_row 2 "TERM=dumb has no cursor addressing." ;;
    unset) e2e_expect_row 2 "TERM is not set." ;;
    *) e2e_expect_row 2 "TERM=$term is not in the terminal database." ;;
  esac
  e2e_expect_row 3 "Set TERM to the terminal's own type, for example TERM=xterm-256color."
  # Nothing else was written: no box, no welcome, no file.
  e2e_screen | sed -n '4,25p' | grep -v '^e2e\$ *$' | grep -q '[^ ]' && e2e_fail "more than the message"
  [ -e "$E2E_WORK/Scores.Ran" ] && e2e_fail "Scores.Ran was created"
  e2e_expect_restored
done

echo "PASS"

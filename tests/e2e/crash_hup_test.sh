#!/usr/bin/env bash
# SIGHUP, as when the terminal is closed, at every kind of screen: the
# program ends at once, every saved record is intact and what was not saved
# is not written. Last, the terminal really closed under the program.
source "$E2E_LIB"

answer() { e2e_type "$1"; e2e_keys Enter; }

# Three golfers; JONES is marked through the record view (a save), then the
# program is back at the main menu.
start_with_a_save() {
  {
    e2e_record JONES Jones Mary
    e2e_record SMITH Smith John
    e2e_record ADAMS Adams Peter
  } >"$E2E_WORK/Scores.Ran"
  # What the file must hold afterwards: JONES marked.
  cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/expected"
  printf '*' | dd of="$E2E_TMP/expected" bs=1 seek=60 conv=notrunc status=none
  e2e_start
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_for "There are currently 3 records in the file"
  open_view jones
  e2e_type m
  e2e_keys Escape
  e2e_wait_for "There are currently 3 records in the file"
  cmp "$E2E_TMP/expected" "$E2E_WORK/Scores.Ran" || e2e_fail "the mark was not saved"
}

open_view() {
  e2e_type b
  e2e_wait_for "Press <Enter> to view a record"
  e2e_keys Enter
  e2e_wait_for "Key Name: "
  answer "$1"
  e2e_wait_for "Record Number:"
}

hang_up() {
  local pid
  pid=$(e2e_pid)
  e2e_signal HUP
  e2e_wait_exit
  e2e_expect_status 129
  kill -0 "$pid" 2>/dev/null && e2e_fail "the program is still running"
  e2e_expect_restored
  cmp "$E2E_TMP/expected" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran is not as saved"
  [ ! -e "$E2E_WORK/GolfFILT.DAT" ] || e2e_fail "GolfFILT.DAT was left behind"
}

at_menu() { :; }
at_browse_opening() { e2e_type b; e2e_wait_for "Press <Enter> to view a record"; }
at_key_name() { e2e_type b; e2e_wait_for "Press <Enter> to view a record"; e2e_keys Enter; e2e_wait_for "Key Name: "; e2e_type sm; }
at_record_view() { open_view smith; }
at_score_typed() { open_view smith; e2e_type a; e2e_wait_for "Date:"; answer 601; e2e_wait_for "New Score:"; e2e_type 8; }
at_unsaved_score() {
  open_view smith; e2e_type a
  for v in 601 85 71.5 113; do e2e_wait_for "Date:"; answer "$v"; done
  e2e_wait_for "Press <S> to save this record as shown."
}
at_change() {
  open_view smith; e2e_type r; e2e_wait_for "Press <Enter> to change records"; e2e_keys Enter
  e2e_wait_for "Press any other key to make changes."; e2e_type x
  e2e_wait_for "( 1 to 5):? "; answer 3; e2e_wait_for "(3) New Last Name: "; e2e_type Smy
}
at_correct() {
  open_view smith; e2e_type c; e2e_wait_for "Press <Enter> to correct records"; e2e_keys Enter
  e2e_wait_for "Press any other key to make correction (s)"; e2e_type x
  e2e_wait_for "Enter number of Score date to be corrected: ? "; e2e_type 1
}
at_print_choice() { open_view smith; e2e_type p; e2e_wait_for "Enter choice? "; }
at_add_golfer() { e2e_type 1; e2e_wait_for "Press <Enter> to add a record"; e2e_keys Enter; e2e_wait_for " (1)    Key Name: "; e2e_type NEWB; }
at_add_golfer_confirm() {
  e2e_type 1; e2e_wait_for "Press <Enter> to add a record"; e2e_keys Enter
  e2e_wait_for " (1)    Key Name: "; answer NEWB
  e2e_wait_for " (2) Date: "; answer 06-15-24
  e2e_wait_for " (3)   Last Name: "; answer New
  e2e_wait_for " (4) First Name: "; answer Bee
  e2e_wait_for "How many Scores to Enter?: "; answer 1
  e2e_wait_for "Da 1 :"; for v in 601 85 71.5 113; do answer "$v"; done
  e2e_wait_for "Is this correct and ready to put in file?  (Y/N)"
}
at_print_list() { e2e_type p; e2e_wait_for "Input name of your golf group:"; e2e_type Cl; }
at_schedule() {
  e2e_type m; e2e_wait_for "Enter number of option selected (1, 2, or 3):"; answer 1
  e2e_wait_for "Tournament Date is "; answer 06-15-24
  e2e_wait_for "Tournament Location is "; answer Home
  e2e_wait_for "Enter Starting Time"; answer 0800
  e2e_wait_for "Starting Tee."; e2e_keys Enter
  e2e_wait_for "First player in foursome."; e2e_type Al
}
at_purge_question() { e2e_type d; e2e_wait_for "F I L T E R   R E C O R D S"; }
at_wrong_number() { e2e_type x; e2e_wait_for "Wrong Number !"; }

for screen in at_menu at_browse_opening at_key_name at_record_view at_score_typed at_unsaved_score \
    at_change at_correct at_print_choice at_add_golfer at_add_golfer_confirm at_print_list \
    at_schedule at_purge_question at_wrong_number; do
  e2e_case "SIGHUP ${screen//_/ }"
  start_with_a_save
  "$screen"
  hang_up
done

e2e_case "the terminal closed while a score is typed"
start_with_a_save
at_score_typed
pid=$(e2e_pid)
_e2e_tmux kill-server
gone() { ! kill -0 "$pid" 2>/dev/null; }
_e2e_poll 10 gone || e2e_fail "the program outlived its terminal"
cmp "$E2E_TMP/expected" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran is not as saved"

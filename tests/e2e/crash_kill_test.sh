#!/usr/bin/env bash
# SIGKILL as soon as a save has been made, in the add-scores and the change
# screens: after a restart the saved record is there, and every other byte of
# Scores.Ran is as it was.
source "$E2E_LIB"

answer() { e2e_type "$1"; e2e_keys Enter; }

fixture() {
  {
    e2e_record JONES Jones Mary
    e2e_record SMITH Smith John
    e2e_record ADAMS Adams Peter
  } >"$E2E_WORK/Scores.Ran"
  cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/before"
}

# Starts the program and opens the record view on the golfer.
view() {
  e2e_start
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_for "There are currently 3 records in the file"
  e2e_type b
  e2e_wait_for "Press <Enter> to view a record"
  e2e_keys Enter
  e2e_wait_for "Key Name: "
  answer "$1"
  e2e_wait_for "Record Number:"
}

kill_now() {
  kill -KILL "$(e2e_pid)"
  e2e_wait_exit
  e2e_expect_status 137
}

# Every byte outside SMITH's record (record 2, bytes 301..601) is unchanged.
others_unchanged() {
  cmp -n 301 "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" || e2e_fail "record 1 changed"
  cmp -i 602 "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" || e2e_fail "record 3 changed"
  e2e_expect_eq "$(stat -c %s "$E2E_WORK/Scores.Ran")" 903 "size of Scores.Ran"
}

e2e_case "killed right after S in the add-scores screen"
fixture
view smith
e2e_type a
e2e_wait_for "Date:"
answer 601
e2e_wait_for "New Score:"
answer 85
e2e_wait_for "New Course Rating:"
answer 71.5
e2e_wait_for "New Slope Value:"
answer 113
e2e_wait_for "Press <S> to save this record as shown."
e2e_type s
# The next question shows only once the record is written and synced.
e2e_wait_for "Enter another Score ? (Y/N)"
kill_now
others_unchanged
python3 - "$E2E_WORK/Scores.Ran" <<'PY' || e2e_fail "the saved score is not in SMITH's record"
import struct, sys
rec = open(sys.argv[1], "rb").read()[301:602]
assert rec[:20] == b"SMITH" + b" " * 15, rec[:20]
assert rec[53:56] == b" 1 ", rec[53:56]
assert struct.unpack("<hhff", rec[61:73]) == (601, 85, 71.5, 113.0), rec[61:73]
assert rec[73:301] == b"\0" * 228
PY
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/saved"

e2e_case "after the restart the card shows the saved score"
cp "$E2E_TMP/saved" "$E2E_WORK/Scores.Ran"
view smith
e2e_expect_cells 7 7 "(5) Total Scores:  1"
e2e_expect_cells 10 2 "D 1: 601"
e2e_expect_cells 10 13 "S 1: 85"
e2e_expect_cells 10 21 "C 1: 71.5"
e2e_keys Escape
e2e_wait_for "There are currently 3 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "killed right after S in the change screen"
fixture
view smith
e2e_type r
e2e_wait_for "Press <Enter> to change records"
e2e_keys Enter
e2e_wait_for "Press any other key to make changes."
e2e_type x
e2e_wait_for "Enter the number of the field to change ( 1 to 5):? "
answer 3
e2e_wait_for "(3) New Last Name: "
answer Smythe
e2e_wait_for "Press any other key to make changes."
e2e_type s
# Back in the record view: the save is done.
e2e_wait_for "Press <R> to revise a Record"
kill_now
others_unchanged
python3 - "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" <<'PY' || e2e_fail "the changed name is not in SMITH's record"
import sys
old = open(sys.argv[1], "rb").read()[301:602]
new = open(sys.argv[2], "rb").read()[301:602]
assert new[38:53] == b"Smythe" + b" " * 9, new[38:53]
assert new[:38] == old[:38] and new[53:] == old[53:]
PY

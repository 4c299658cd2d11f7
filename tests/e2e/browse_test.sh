#!/usr/bin/env bash
# Browsing through the real program: find a golfer by prefix, add a score and
# save it, see it again after a restart; change the key name and find the
# golfer under the new one.
source "$E2E_LIB"

answer() { e2e_type "$1"; e2e_keys Enter; }

# From the main menu to the record view of the first golfer whose key name
# begins with the prefix.
browse_to() {
  e2e_type "$1"
  e2e_wait_for "Press <Enter> to view a record"
  e2e_keys Enter
  e2e_wait_for "Key Name: "
  answer "$2"
}

e2e_case "find by prefix, add a score, save"
# Records 1 to 3 of the file; in key-name order ADAMS, JONES, SMITH.
{
  e2e_record JONES Jones Jo
  e2e_record SMITH Smith Sam
  e2e_record ADAMS Adams Al
} >"$E2E_WORK/Scores.Ran"
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/fixture"
e2e_start
e2e_wait_for "Press any key to continue..."
e2e_keys Enter
e2e_wait_for "There are currently 3 records in the file"

browse_to 2 smi
e2e_wait_for "Record Number: 3 of 3"
e2e_expect_cells 5 7 "(1) Key Name: SMITH"
e2e_type a
e2e_wait_for "A D D  S C O R E S  T O  R E C O R D"
e2e_wait_for "Date:"
answer 701
e2e_wait_for "New Score:"
answer 88
e2e_wait_for "New Course Rating:"
answer 70.5
e2e_wait_for "New Slope Value:"
answer 121
e2e_wait_for "Press <S> to save this record as shown."
e2e_type s
e2e_wait_for "Enter another Score ? (Y/N)"
e2e_type n
e2e_wait_for "Record Number: 3 of 3"
e2e_expect_cells 10 2 "D 1: 701   S 1: 88 C 1: 70.5 R 1: 121 "
e2e_keys Escape
e2e_wait_for "There are currently 3 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

# Only SMITH's record changed: slot 1 and the count.
python3 - "$E2E_TMP/fixture" "$E2E_WORK/Scores.Ran" <<'PY' || e2e_fail "Scores.Ran is not as expected"
import struct, sys
old = open(sys.argv[1], "rb").read()
new = open(sys.argv[2], "rb").read()
assert len(new) == len(old) == 903, f"size {len(new)}"
assert new[:301] == old[:301] and new[602:] == old[602:], "another record changed"
smith = bytearray(old[301:602])
smith[53:56] = b" 1 "
smith[61:73] = struct.pack("<hhff", 701, 88, 70.5, 121.0)
assert new[301:602] == bytes(smith), f"SMITH: {new[301:602].hex()}"
PY
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/saved"

e2e_case "the saved score after a restart; a new key name"
cp "$E2E_TMP/saved" "$E2E_WORK/Scores.Ran"
e2e_start
e2e_wait_for "Press any key to continue..."
e2e_keys Enter
e2e_wait_for "There are currently 3 records in the file"
browse_to c smi
e2e_wait_for "Record Number: 3 of 3"
e2e_expect_cells 7 7 "(5) Total Scores:  1 "
e2e_expect_cells 10 2 "D 1: 701   S 1: 88 C 1: 70.5 R 1: 121 "

e2e_type r
e2e_wait_for "Press <Enter> to change records or <Esc> to return to Main Menu"
e2e_keys Enter
e2e_wait_for "Press any other key to make changes."
e2e_type x
e2e_wait_for "Enter the number of the field to change ( 1 to 5):? "
answer 1
e2e_wait_for "(1) New Key Name: "
answer bravo
e2e_wait_for "Press any other key to make changes."
e2e_expect_cells 5 7 "(1) Key Name: BRAVO"
e2e_type s
# Back at position 3, which now holds JONES: BRAVO sorts before it.
e2e_wait_for "Record Number: 3 of 3"
e2e_wait_for "(1) Key Name: JONES"
e2e_keys Escape
e2e_wait_for "There are currently 3 records in the file"

browse_to b bra
e2e_wait_for "Record Number: 2 of 3"
e2e_expect_cells 5 7 "(1) Key Name: BRAVO"
e2e_expect_cells 6 7 "(3) Last Name: Smith"
e2e_keys Escape
e2e_wait_for "There are currently 3 records in the file"

browse_to 5 smi
e2e_wait_for "That Key Name was not Found"
e2e_keys Enter
e2e_wait_for "Press <Enter> to view a record"
e2e_keys Escape
e2e_wait_for "There are currently 3 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

python3 - "$E2E_WORK/Scores.Ran" <<'PY' || e2e_fail "the new key name is not in Scores.Ran"
import sys
data = open(sys.argv[1], "rb").read()
assert data[301:321] == b"BRAVO" + b" " * 15, data[301:321]
PY
echo "ok"

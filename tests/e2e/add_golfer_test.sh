#!/usr/bin/env bash
# Adding a golfer with five scores through the real program: the card it
# shows, the 301 bytes it appends to Scores.Ran and the menu's new count.
source "$E2E_LIB"

e2e_case "add a golfer with five scores"
e2e_record TAYLOR Taylor Ann >"$E2E_WORK/Scores.Ran"
e2e_start
e2e_wait_for "Press any key to continue..."
e2e_keys Enter
e2e_wait_for "There are currently 1 records in the file"

e2e_type i
e2e_wait_for "Press <Enter> to add a record"
e2e_keys Enter
e2e_wait_for " (1)    Key Name: "
answer() { e2e_type "$1"; e2e_keys Enter; }
answer smith
e2e_wait_for " (2) Date: "
e2e_expect_cells 5 7 " (1)    Key Name: SMITH               "
answer 06-15-24
e2e_wait_for " (3)   Last Name: "
answer Smith
e2e_wait_for " (4) First Name: "
answer John
e2e_wait_for "How many Scores to Enter?: "
answer 5

# Slot 5 is asked first, slot 1 last: date, score, course rating, slope.
slots=("605 92 71.5 125" "604 88 70.2 118" "603 95 72.0 130" "602 90 71.5 125" "601 85 69.8 113")
for q in 5 4 3 2 1; do
  e2e_wait_for "Da $q :"
  for value in ${slots[$((q - 1))]}; do answer "$value"; done
done

e2e_wait_for "Is this correct and ready to put in file?  (Y/N)"
e2e_expect_cells 5 7 "(1) Key Name: SMITH"
e2e_expect_cells 7 7 "(5) Total Scores:  5 "
e2e_expect_cells 7 66 "14.6"
e2e_expect_cells 8 7 "(7) Handicap is based on 1 lowest scores."
e2e_expect_cells 10 2 "D 1: 605 "
e2e_type y
e2e_wait_for "Press <Enter> to add a record"
e2e_keys Escape
e2e_wait_for "There are currently 2 records in the file"

# The file as written, before the program ends: 2 records, the new one
# checked field by field at its offsets.
python3 - "$E2E_WORK/Scores.Ran" <<'PY' || e2e_fail "Scores.Ran is not as expected"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 602, f"size {len(data)}"
rec = data[301:]
def field(off, n): return rec[off:off + n]
checks = [
    ("KeyName", field(0, 20), b"SMITH" + b" " * 15),
    ("StartDate", field(20, 8), b"06-15-24"),
    ("FirstName", field(28, 10), b"John" + b" " * 6),
    ("LastName", field(38, 15), b"Smith" + b" " * 10),
    ("TotalScores", field(53, 3), b" 5 "),
    ("Handicap", field(56, 4), bytes.fromhex("D2786941")),
    ("Mark", field(60, 1), b" "),
]
slots = [(605, 92, 71.5, 125), (604, 88, 70.2, 118), (603, 95, 72.0, 130),
         (602, 90, 71.5, 125), (601, 85, 69.8, 113)]
for k in range(1, 21):
    want = struct.pack("<hhff", *slots[k - 1]) if k <= 5 else bytes(12)
    checks.append((f"slot {k}", field(61 + 12 * (k - 1), 12), want))
bad = [f"{name}: {got.hex()} != {want.hex()}" for name, got, want in checks if got != want]
print("\n".join(bad), file=sys.stderr)
sys.exit(1 if bad else 0)
PY

e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0
echo "ok"

#!/usr/bin/env bash
# Purging through the real program: mark two golfers in the record view (and
# mark and unmark a third), purge, and check the files left behind.
source "$E2E_LIB"

answer() { e2e_type "$1"; e2e_keys Enter; }

e2e_case "mark two golfers, purge"
# File order JONES, SMITH, ADAMS, BROWN; key-name order ADAMS, BROWN, JONES, SMITH.
{
  e2e_record JONES Jones Jo
  e2e_record SMITH Smith Sam
  e2e_record ADAMS Adams Al
  e2e_record BROWN Brown Bo
} >"$E2E_WORK/Scores.Ran"
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/fixture"
printf '"EARLIER",1\r\n' >"$E2E_WORK/DELETED.seq"
e2e_start
e2e_wait_for "Press any key to continue..."
e2e_keys Enter
e2e_wait_for "There are currently 4 records in the file"

e2e_type b
e2e_wait_for "Press <Enter> to view a record"
e2e_keys Enter
e2e_wait_for "Key Name: "
answer jo
e2e_wait_for "Record Number: 3 of 4"
e2e_type m
e2e_keys PageDown
e2e_wait_for "Record Number: 4 of 4"
e2e_type m
e2e_keys PageDown
e2e_wait_for "Record Number: 1 of 4"
e2e_keys PageDown
e2e_wait_for "Record Number: 2 of 4"
e2e_type m
e2e_type u
e2e_keys Escape
e2e_wait_for "There are currently 4 records in the file"

# Esc on the purge screen changes nothing; Enter purges.
e2e_type 6
e2e_wait_for "F I L T E R   R E C O R D S"
e2e_keys Escape
e2e_wait_for "There are currently 4 records in the file"
e2e_type d
e2e_wait_for "F I L T E R   R E C O R D S"
e2e_keys Enter
e2e_wait_for "Press any key to continue..."
e2e_expect_cells 6 20 "Checking Record Number: 4 "
e2e_expect_cells 8 20 "Putting 2 records in DELETED.seq "
e2e_expect_cells 10 20 "Scores.Ran now contains 2 records "
e2e_expect_cells 18 20 " 2 records have been sorted and indexed"
e2e_keys Enter
e2e_wait_for "There are currently 2 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

python3 - "$E2E_TMP/fixture" "$E2E_WORK" <<'PY' || e2e_fail "the files are not as expected"
import os, sys
old = open(sys.argv[1], "rb").read()
work = sys.argv[2]
jones, smith, adams, brown = (old[i * 301:(i + 1) * 301] for i in range(4))
new = open(os.path.join(work, "Scores.Ran"), "rb").read()
assert new == adams + brown, f"Scores.Ran holds {len(new)} bytes: {new[:20]!r} ..."
for gone in ("GolfFILT.DAT", "Scores.Bak"):
    assert not os.path.lexists(os.path.join(work, gone)), gone + " is left"
def line(key, last, first):
    items = ['"%-20s"' % key, '"01-01-24"', '"%-15s"' % last, '"%-10s"' % first, '"*"', "0", '" 0 "']
    return ",".join(items + ["0"] * 40) + "\r\n"
deleted = open(os.path.join(work, "DELETED.seq"), "rb").read().decode("ascii")
expected = '"EARLIER",1\r\n' + line("JONES", "Jones", "Jo") + line("SMITH", "Smith", "Sam")
assert deleted == expected, repr(deleted)
PY
echo "ok"

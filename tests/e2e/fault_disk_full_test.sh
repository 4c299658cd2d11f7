#!/usr/bin/env bash
# A file that cannot grow (a file-size limit, as a full disk would stop it)
# while saving: the program stops or goes on with a clear message, and every
# record saved before is intact.
source "$E2E_LIB"

REAL_BIN=$PARLENZA_BIN
answer() { e2e_type "$1"; e2e_keys Enter; }

# Runs the program under a file-size limit of $1 KiB.
limited() {
  cat >"$E2E_TMP/limited.sh" <<EOF2
#!/usr/bin/env bash
ulimit -f $1
exec "$REAL_BIN"
EOF2
  chmod +x "$E2E_TMP/limited.sh"
  PARLENZA_BIN="$E2E_TMP/limited.sh"
}

# fixture [N]: N golfers (6 unless given).
fixture() {
  local i
  for i in $(seq 1 "${1:-6}"); do e2e_record "GOLFER$i" "Last$i" "First$i"; done >"$E2E_WORK/Scores.Ran"
  # The history taken in before the limit, so that only the failing write meets it.
  (cd "$E2E_WORK" && "$REAL_BIN" handicaps >/dev/null) || e2e_fail "the history was not taken in"
  cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/before"
}

to_menu() {
  e2e_start
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_for "There are currently $1 records in the file"
}

e2e_case "a new golfer that does not fit: stopped with the reason, earlier records intact"
# Beside the records the redo file (Scores.Rdo, 32 KiB) must fit.
fixture 108                # 108 records, 32508 bytes; a 109th would end at 32809
limited 32                 # 32768 bytes
to_menu 108
e2e_type 1
e2e_wait_for "Press <Enter> to add a record"
e2e_keys Enter
e2e_wait_for " (1)    Key Name: "
answer NEWBIE
e2e_wait_for " (2) Date: "
answer 06-15-24
e2e_wait_for " (3)   Last Name: "
answer Newbie
e2e_wait_for " (4) First Name: "
answer Nora
e2e_wait_for "How many Scores to Enter?: "
answer 1
e2e_wait_for "Da 1 :"
for value in 601 85 71.5 113; do answer "$value"; done
e2e_wait_for "Is this correct and ready to put in file?  (Y/N)"
e2e_type y
e2e_wait_exit
e2e_expect_status 1
e2e_wait_for "Cannot write Scores.Ran: File too large"
e2e_expect_restored
# Back to its length before: no part of a record at the end.
cmp "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran is not as it was"

# A file that ends in a part of a record (as an older program could leave
# it) still opens with its whole records.
PARLENZA_BIN=$REAL_BIN
e2e_case "a part record at the end: the whole records are there"
cp "$E2E_TMP/before" "$E2E_WORK/Scores.Ran"
truncate -s 32768 "$E2E_WORK/Scores.Ran"
to_menu 108
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "a purge whose DELETED.seq cannot grow: nothing purged, the program goes on"
fixture
# GOLFER2 marked.
printf '*' | dd of="$E2E_WORK/Scores.Ran" bs=1 seek=$((301 + 60)) conv=notrunc status=none
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/before"
head -c 2040 /dev/zero | tr '\0' 'x' >"$E2E_WORK/DELETED.seq"
limited 2
to_menu 6
e2e_type d
e2e_wait_for "F I L T E R   R E C O R D S"
e2e_keys Enter
e2e_wait_for "Nothing was purged: Scores.Ran is as it was"
e2e_wait_for "Cannot write DELETED.seq: File too large"
e2e_keys Enter
e2e_wait_for "There are currently 6 records in the file"
cmp "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran changed"
e2e_expect_eq "$(stat -c %s "$E2E_WORK/DELETED.seq")" 2040 "size of DELETED.seq"
[ ! -e "$E2E_WORK/GolfFILT.DAT" ] || e2e_fail "GolfFILT.DAT was left behind"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "a printer file that cannot grow: the job fails with the reason, the program goes on"
fixture
head -c 2040 /dev/zero | tr '\0' 'x' >"$E2E_WORK/Printer.txt"
limited 2
to_menu 6
e2e_type p
e2e_wait_for "Input name of your golf group:"
answer Club
e2e_wait_for "Enter Date to be put on list."
answer 06-15-24
e2e_wait_for "Press <CR> to begin printing."
e2e_keys Enter
e2e_wait_for "Cannot write to Printer.txt: File too large"
e2e_keys Enter
e2e_wait_for "There are currently 6 records in the file"
cmp "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran changed"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

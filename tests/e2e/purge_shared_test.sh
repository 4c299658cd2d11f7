#!/usr/bin/env bash
# The purge on a shared records file: through a link it replaces the file the
# link leads to, with its mode and group; a file with a second hard link and
# a DELETED.seq that is no plain file are refused with nothing written; a
# purge cut short is put right at the next start.
source "$E2E_LIB"

to_menu() {
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_for "There are currently $1 records in the file"
}

# JONES kept, ADAMS marked.
fixture() {
  {
    e2e_record JONES Jones Mary
    e2e_record ADAMS Adams Al | python3 -c 'import sys; r = bytearray(sys.stdin.buffer.read()); r[60] = 42; sys.stdout.buffer.write(r)'
  } >"$1"
}

purge() {
  e2e_type 6
  e2e_wait_for "F I L T E R   R E C O R D S"
  e2e_keys Enter
}

e2e_case "purge through a chain of links: the target replaced, mode and group kept"
mkdir -p "$E2E_TMP/shared" "$E2E_TMP/links"
fixture "$E2E_TMP/shared/club.dat"
chmod 660 "$E2E_TMP/shared/club.dat"
group=$(id -g)
other=$(awk -F: -v mine="$(id -g)" '$3 != mine && $3 > 0 { print $3; exit }' /etc/group)
if [ "$(id -u)" = 0 ] && [ -n "$other" ]; then
  chgrp "$other" "$E2E_TMP/shared/club.dat"
  group=$other
else
  echo "skipped: the group change needs root and a second group (keeping group $group)"
fi
ln -s "$E2E_TMP/shared/club.dat" "$E2E_TMP/links/club"
ln -s "$E2E_TMP/links/club" "$E2E_WORK/Scores.Ran"
old_inode=$(stat -c %i "$E2E_TMP/shared/club.dat")
e2e_start
to_menu 2
purge
e2e_wait_for "Press any key to continue..."
e2e_expect_cells 10 20 "Scores.Ran now contains 1 records "
e2e_keys Enter
e2e_wait_for "There are currently 1 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0
e2e_expect_eq "$(readlink "$E2E_WORK/Scores.Ran")" "$E2E_TMP/links/club" "the link"
e2e_expect_eq "$(readlink "$E2E_TMP/links/club")" "$E2E_TMP/shared/club.dat" "the link it leads to"
[ -L "$E2E_TMP/shared/club.dat" ] && e2e_fail "the target became a link"
e2e_expect_eq "$(stat -c '%a %g %s' "$E2E_TMP/shared/club.dat")" "660 $group 301" "mode, group and size of the target"
[ "$(stat -c %i "$E2E_TMP/shared/club.dat")" != "$old_inode" ] || e2e_fail "the target was not replaced"
e2e_expect_eq "$(head -c 5 "$E2E_TMP/shared/club.dat")" "JONES" "the kept golfer"
[ -e "$E2E_TMP/shared/GolfFILT.DAT" ] && e2e_fail "GolfFILT.DAT left beside the target"
grep -q '"ADAMS' "$E2E_WORK/DELETED.seq" || e2e_fail "ADAMS is not in DELETED.seq"

e2e_case "a Scores.Ran with a second hard link is not purged"
fixture "$E2E_WORK/Scores.Ran"
ln "$E2E_WORK/Scores.Ran" "$E2E_TMP/second-name"
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/before"
e2e_start
to_menu 2
purge
e2e_wait_for "Scores.Ran has 2 hard links, which replacing it would split"
e2e_expect_cells 18 19 "Nothing was purged: Scores.Ran is as it was"
e2e_keys Enter
e2e_wait_for "There are currently 2 records in the file"
e2e_keys Escape
e2e_wait_exit
cmp -s "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran changed"
e2e_expect_eq "$(stat -c %h "$E2E_WORK/Scores.Ran")" 2 "links of Scores.Ran"
e2e_expect_eq "$(ls "$E2E_WORK")" "$(printf 'History.db\nScores.Ran')" "files in the folder"

e2e_case "a DELETED.seq that is a FIFO nobody reads is refused at once"
fixture "$E2E_WORK/Scores.Ran"
mkfifo "$E2E_WORK/DELETED.seq"
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/before"
e2e_start
to_menu 2
purge
e2e_wait_for "DELETED.seq is not a regular file"
# The program did not hang in the open: it answers the key.
e2e_keys Enter
e2e_wait_for "There are currently 2 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0
cmp -s "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran changed"
[ -p "$E2E_WORK/DELETED.seq" ] || e2e_fail "DELETED.seq is no longer the FIFO"

# A purge killed after appending its lines but before its swap left them in
# DELETED.seq with an intent naming its new file; one killed after its swap
# left an intent naming the file now called Scores.Ran.
for when in before after; do
  e2e_case "a purge cut short $when its swap is put right at the start"
  fixture "$E2E_WORK/Scores.Ran"
  printf '"EARLIER",1\r\n' >"$E2E_WORK/DELETED.seq"
  printf '"ADAMS",2\r\n' >"$E2E_TMP/added"
  if [ "$when" = before ]; then
    echo "new file of the purge" >"$E2E_WORK/GolfFILT.DAT"
    named=$(stat -c '%d %i' "$E2E_WORK/GolfFILT.DAT")
  else
    named=$(stat -c '%d %i' "$E2E_WORK/Scores.Ran")
  fi
  printf 'PARLENZA PURGE %s %s\n' "$(stat -c %s "$E2E_WORK/DELETED.seq")" "$named" >"$E2E_WORK/DELETED.pnd"
  cat "$E2E_TMP/added" >>"$E2E_WORK/DELETED.seq"
  e2e_start
  to_menu 2
  e2e_keys Escape
  e2e_wait_exit
  if [ "$when" = before ]; then
    e2e_expect_eq "$(cat "$E2E_WORK/DELETED.seq")" "$(printf '"EARLIER",1\r')" "DELETED.seq"
  else
    e2e_expect_eq "$(cat "$E2E_WORK/DELETED.seq")" "$(printf '"EARLIER",1\r\n"ADAMS",2\r')" "DELETED.seq"
  fi
  [ -e "$E2E_WORK/DELETED.pnd" ] && e2e_fail "the intent file is left"
  [ -e "$E2E_WORK/GolfFILT.DAT" ] && e2e_fail "GolfFILT.DAT is left"
done
echo "ok"

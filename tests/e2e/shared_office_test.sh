#!/usr/bin/env bash
# One copy per records file: a second copy on the same Scores.Ran, by any
# path or link, is refused before it draws anything; a copy killed leaves the
# file free; a purge never lets a second copy in.
source "$E2E_LIB"

in_use="Scores.Ran is in use by another copy of Parlenza (process "

to_menu() {
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_for "There are currently $1 records in the file"
}

# The second copy was refused with the message naming the first, status 1.
expect_refused() {
  e2e_expect_eq "$E2E_SECOND_STATUS" 1 "status of the second copy ($1)"
  case "$E2E_SECOND_ERR" in
    "$in_use$(e2e_pid), since "??:??:??"). End that copy first, then start this one again.") ;;
    *) e2e_fail "the second copy ($1) said: $E2E_SECOND_ERR" ;;
  esac
}

e2e_case "a second copy on the same file, by every path, is refused"
{
  e2e_record JONES Jones Mary
  e2e_record ADAMS Adams Al
} >"$E2E_WORK/Scores.Ran"
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/before"
e2e_start
to_menu 2
e2e_second
expect_refused "same folder"
ln -s "$E2E_WORK" "$E2E_TMP/folder-link"
e2e_second "$E2E_TMP/folder-link"
expect_refused "folder through a link"
mkdir "$E2E_TMP/hard"
ln "$E2E_WORK/Scores.Ran" "$E2E_TMP/hard/Scores.Ran"
e2e_second "$E2E_TMP/hard"
expect_refused "hard link of the file"
mkdir "$E2E_TMP/sym"
ln -s "$E2E_WORK/Scores.Ran" "$E2E_TMP/sym/Scores.Ran"
e2e_second "$E2E_TMP/sym"
expect_refused "symbolic link to the file"
rm "$E2E_TMP/hard/Scores.Ran"
cmp -s "$E2E_TMP/before" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran changed"
# The first copy goes on as if nothing had happened.
e2e_expect_cells 4 20 "There are currently 2 records in the file"
e2e_type b
e2e_wait_for "Press <Enter> to view a record"
e2e_keys Escape
e2e_wait_for "There are currently 2 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0
e2e_lock_free "$E2E_WORK/Scores.Ran" || e2e_fail "the lock outlived the program"

e2e_case "a copy killed with SIGKILL leaves the file free"
e2e_record JONES Jones Mary >"$E2E_WORK/Scores.Ran"
e2e_start
to_menu 1
kill -KILL "$(e2e_pid)"
e2e_wait_exit
e2e_expect_status 137
e2e_lock_free "$E2E_WORK/Scores.Ran" || e2e_fail "the file is still locked"
e2e_restart
to_menu 1
e2e_second
expect_refused "after the restart"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "choice 7 lets go of the file before Vandrel4 starts"
mkdir -p "$E2E_RUN/bin"
cat >"$E2E_RUN/bin/Vandrel4" <<'SH'
#!/bin/sh
echo "Vandrel4 is running"
read line
SH
chmod +x "$E2E_RUN/bin/Vandrel4"
e2e_start PATH="$E2E_RUN/bin:$PATH"
to_menu 0
e2e_keys 7
e2e_wait_for "Vandrel4 is running"
e2e_lock_free "$E2E_WORK/Scores.Ran" || e2e_fail "Vandrel4 runs with Scores.Ran locked"
e2e_keys Enter
e2e_wait_exit

e2e_case "a purge while second copies keep starting: none gets in, the file is whole"
python3 - "$E2E_WORK/Scores.Ran" <<'PY'
import struct, sys
with open(sys.argv[1], "wb") as f:
    for n in range(20000):
        head = ("G%05d" % ((n * 7919) % 20000)).ljust(20) + "01-01-24" + "First".ljust(10) + "Last".ljust(15)
        mark = b"*" if n % 3 == 0 else b" "
        f.write(head.encode() + b" 0 " + struct.pack("<f", 0.0) + mark + bytes(240))
PY
e2e_start
to_menu 20000
e2e_type 6
e2e_wait_for "F I L T E R   R E C O R D S"
# Second copies one after another, before, during and after the purge.
: >"$E2E_TMP/attempts"
(
  while [ ! -e "$E2E_TMP/stop" ]; do
    e2e_second
    printf '%s|%s\n' "$E2E_SECOND_STATUS" "$E2E_SECOND_ERR" >>"$E2E_TMP/attempts"
  done
) &
loop=$!
sleep 0.3
e2e_keys Enter
e2e_wait_for "Press any key to continue..." 60
sleep 0.3
touch "$E2E_TMP/stop"
wait "$loop"
tries=$(wc -l <"$E2E_TMP/attempts")
[ "$tries" -ge 5 ] || e2e_fail "only $tries second copies were tried"
bad=$(grep -v -F "1|$in_use$(e2e_pid), since " "$E2E_TMP/attempts" | head -3)
[ -z "$bad" ] && [ "$(grep -c . "$E2E_TMP/attempts")" = "$tries" ] || e2e_fail "a second copy got in: $bad"
e2e_expect_cells 10 20 "Scores.Ran now contains 13333 records "
e2e_keys Enter
e2e_wait_for "There are currently 13333 records in the file"
e2e_second
expect_refused "after the purge"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0
python3 - "$E2E_WORK" <<'PY' || e2e_fail "the purged file is not whole"
import os, sys
work = sys.argv[1]
data = open(os.path.join(work, "Scores.Ran"), "rb").read()
assert len(data) == 13333 * 301, len(data)
keys = [data[i:i + 20] for i in range(0, len(data), 301)]
assert keys == sorted(keys) and len(set(keys)) == 13333
assert all(data[i + 60] == 32 for i in range(0, len(data), 301))
lines = open(os.path.join(work, "DELETED.seq"), "rb").read().split(b"\r\n")
assert lines[-1] == b"" and len(lines) - 1 == 6667, len(lines)
assert not os.path.exists(os.path.join(work, "GolfFILT.DAT"))
assert not os.path.exists(os.path.join(work, "DELETED.pnd"))
PY
echo "ok ($tries second copies refused)"

#!/usr/bin/env bash
# Faults mended in the command line and at the start, each once through the
# real binary: export -o and the program's own files, a killed export, a
# FIFO without a reader; import of a file far too large, under a memory
# limit, past the golfer limit, with a zero byte in a field; the prefix of
# every message; no Scores.Ran from a start without a terminal or an import
# that writes nothing; a Scores.Ran that is a device or a FIFO; NaN and -0
# in an import.
source "${E2E_LIB:?E2E_LIB names tests/e2e/lib.sh}"

BIN=$PARLENZA_BIN

# Runs the binary as a plain command in the current directory; stdout, stderr
# and the status land in $E2E_RUN/out, err and $STATUS.
run() {
  "$BIN" "$@" >"$E2E_RUN/out" 2>"$E2E_RUN/err"
  STATUS=$?
}
err() { cat "$E2E_RUN/err"; }

# Every line on standard error is a message of the command.
all_prefixed() {
  if grep -qv '^parlenza: ' "$E2E_RUN/err"; then e2e_fail "a message without the prefix: $(err)"; fi
}

club() {
  local i
  for i in $(seq 1 "$1"); do e2e_record "GOLFER$i" "Last$i" "First$i"; done >Scores.Ran
}

e2e_case "export -o refuses the program's own names, present or not, here or in another folder"
mkdir -p "$E2E_WORK/a" "$E2E_WORK/b"
cd "$E2E_WORK/b"
club 2
cd "$E2E_WORK/a"
club 3
mine=$(md5sum <Scores.Ran)
for name in GolfFILT.DAT DELETED.pnd Scores.Bak Printer.txt; do
  run -C ../b export -o "../b/$name"
  e2e_expect_eq "$STATUS" 1 "status of export -o $name"
  e2e_expect_eq "$(err)" "parlenza: will not write the export to $E2E_WORK/a/../b/$name: $name is the name of one of Parlenza's own files" "message for $name"
  [ -e "../b/$name" ] && e2e_fail "export -o $name made the file"
done
# From folder a, the club of folder b: Scores.Ran here is a's own records.
run -C ../b export -o Scores.Ran
e2e_expect_eq "$STATUS" 1 "status of -C ../b export -o Scores.Ran"
e2e_expect_eq "$(md5sum <Scores.Ran)" "$mine" "folder a's Scores.Ran after the refused export"
cp Scores.Ran copy.dat
run export -o copy.dat
e2e_expect_eq "$(err)" "parlenza: will not write the export over copy.dat: it holds golfer records" "a copy of the records"

e2e_case "a killed export -o leaves the earlier file and nothing beside it; a dead one's leftover goes"
cd "$E2E_WORK"
club 300
"$BIN" handicaps >/dev/null || e2e_fail "the history was not taken in"
printf 'earlier\r\n' >out.csv
# A file-size limit kills the export (SIGXFSZ) in the middle of its write.
{ (ulimit -f 16; exec "$BIN" export -o out.csv); } 2>/dev/null
e2e_expect_eq "$?" 153 "status of the export killed by SIGXFSZ"
e2e_expect_eq "$(cat out.csv)" $'earlier\r' "out.csv after the killed export"
leftovers=$(ls -A | grep -c '\.part-')
e2e_expect_eq "$leftovers" 0 "files the killed export left"
sh -c 'exit 0' &
dead=$!
wait $dead
printf 'left' >"out.csv.part-$dead"
run export -o out.csv
e2e_expect_eq "$STATUS" 0 "export after the leftover: $(err)"
[ -e "out.csv.part-$dead" ] && e2e_fail "the dead export's leftover is still there"
e2e_expect_eq "$(head -c 9 out.csv)" "key_name," "out.csv after the export"

e2e_case "export -o to a FIFO that nobody reads fails at once"
cd "$E2E_WORK"
club 2
mkfifo out.fifo
timeout 10 "$BIN" export -o out.fifo 2>"$E2E_RUN/err"
e2e_expect_eq "$?" 1 "status of export -o FIFO"
e2e_expect_eq "$(err)" "parlenza: cannot open out.fifo: the FIFO has no reader" "message for the FIFO"

e2e_case "import of a gigabyte under a memory limit: refused with a message, no abort"
cd "$E2E_WORK"
# A sanitizer's build cannot start under a memory limit: then only the size
# is tried.
limited() {
  local kb=$1; shift
  if { (ulimit -v "$kb"; exec "$BIN" --version); } >/dev/null 2>&1; then
    (ulimit -v "$kb"; exec "$BIN" "$@")
  else
    "$BIN" "$@"
  fi
}
truncate -s 1G z.csv
limited 1500000 import z.csv >"$E2E_RUN/out" 2>"$E2E_RUN/err"
e2e_expect_eq "$?" 1 "status of the 1 GB import"
grep -q '^parlenza: nothing imported: z.csv is larger than 67106816 bytes' "$E2E_RUN/err" || e2e_fail "1 GB: $(err)"
# Within the bound, the worst a row can be (60 MB of commas, each a field)
# costs a small multiple of the file, and is a problem like any other.
{ echo key_name; head -c 60000000 /dev/zero | tr '\0' ','; } >commas.csv
limited 400000 import commas.csv >"$E2E_RUN/out" 2>"$E2E_RUN/err"
e2e_expect_eq "$?" 1 "status of the import of one row of commas"
e2e_expect_eq "$(err)" "parlenza: commas.csv:2: the row is longer than 4096 bytes
parlenza: nothing imported: 1 problem in commas.csv" "the row of commas"
# The last resort: a file within the bound, under a limit too low to read it.
head -c 60000000 /dev/zero >nul.csv
limited 100000 import nul.csv >"$E2E_RUN/out" 2>"$E2E_RUN/err"
e2e_expect_eq "$?" 1 "status of the import out of memory: $(err)"
all_prefixed
[ -e Scores.Ran ] && e2e_fail "a refused import made Scores.Ran"

e2e_case "import stops at the first golfer past 32,767 and writes nothing"
cd "$E2E_WORK"
{ echo key_name; seq -f 'G%g' 1 32768; echo 'BAD"ROW'; } >many.csv
run import many.csv
e2e_expect_eq "$STATUS" 1 "status of the import of 32768 golfers"
e2e_expect_eq "$(err)" "parlenza: many.csv:32769: golfer 32768 of the file and the 0 in Scores.Ran make more than the 32767 a record number can name; the file is read no further
parlenza: nothing imported: 1 problem in many.csv" "messages of the import of 32768 golfers"
[ -e Scores.Ran ] && e2e_fail "the import past the limit made Scores.Ran"

e2e_case "a zero byte in a field cuts nothing; a long field is cut, shown escaped"
cd "$E2E_WORK"
printf 'key_name,score_1\nA,1\0002\nB,x\nC,%s\n' "$(head -c 3000 /dev/zero | tr '\0' '\033')" >nul.csv
run import nul.csv
e2e_expect_eq "$STATUS" 1 "status of the import with a zero byte"
esc40=$(printf '\\x1B%.0s' $(seq 1 40))
e2e_expect_eq "$(err)" "parlenza: nul.csv:2: score_1 (column 2): \"1\\x002\" is not a whole number
parlenza: nul.csv:3: score_1 (column 2): \"x\" is not a whole number
parlenza: nul.csv:4: score_1 (column 2): \"$esc40...\" is not a whole number
parlenza: nothing imported: 3 problems in nul.csv" "the problems with a zero byte and a long field"
grep -q $'\033' "$E2E_RUN/err" && e2e_fail "a raw control byte reached the messages"

e2e_case "every message has the prefix: the lock refused, a records file too large"
cd "$E2E_WORK"
club 1
printf 'key_name\r\nKING\r\n' >new.csv
e2e_start
e2e_wait_for "Press any key to continue..."
run import new.csv
e2e_expect_eq "$STATUS" 1 "status of the import while the screens run"
grep -q '^parlenza: Scores.Ran is in use by another copy of Parlenza' "$E2E_RUN/err" || e2e_fail "lock refusal: $(err)"
all_prefixed
e2e_keys Space
e2e_wait_for "P A R L E N Z A"
e2e_keys Escape
e2e_wait_exit
mkdir big && cd big
head -c $((32768 * 301)) /dev/zero | tr '\0' ' ' >Scores.Ran
run import ../new.csv
e2e_expect_eq "$STATUS" 1 "status of the import beside 32768 records"
grep -q '^parlenza: Scores.Ran holds 32768 records' "$E2E_RUN/err" || e2e_fail "too many records: $(err)"
all_prefixed

e2e_case "no terminal, or an import that writes nothing: no Scores.Ran is made"
cd "$E2E_WORK"
"$BIN" </dev/null >"$E2E_RUN/out" 2>"$E2E_RUN/err"
e2e_expect_eq "$?" 1 "status without a terminal"
e2e_expect_eq "$(err)" "Parlenza needs a terminal." "message without a terminal"
[ -e Scores.Ran ] && e2e_fail "a start without a terminal made Scores.Ran"
printf 'key_name\r\n' >none.csv
run import none.csv
e2e_expect_eq "$STATUS" 0 "status of the import of no golfers"
printf 'key_name\r\nKING\r\n' >one.csv
mkdir GolfFILT.DAT
run import one.csv
e2e_expect_eq "$STATUS" 1 "status of the import that cannot write"
e2e_expect_eq "$(err)" "parlenza: nothing imported: Cannot remove GolfFILT.DAT: Is a directory" "the failed write"
for made in Scores.Ran History.db; do [ -e $made ] && e2e_fail "$made was made"; done

for kind in /dev/null /dev/zero fifo; do
  e2e_case "the screens refuse a Scores.Ran that is $kind before the terminal is taken"
  if [ $kind = fifo ]; then mkfifo "$E2E_WORK/Scores.Ran"; else ln -s $kind "$E2E_WORK/Scores.Ran"; fi
  e2e_start
  e2e_wait_exit
  e2e_expect_status 1
  e2e_expect_row 1 "Cannot read Scores.Ran: not a regular file"
  e2e_screen | sed -n '2,25p' | grep -v '^e2e\$ *$' | grep -q '[^ ]' && e2e_fail "more than the message"
  e2e_expect_restored
done

e2e_case "import refuses NaN as check reports it, and a slot of -0 is empty"
cd "$E2E_WORK"
printf 'key_name,date_1,score_1,rating_1,slope_1\r\nODD,1,80,nan,113\r\n' >nan.csv
run import nan.csv
e2e_expect_eq "$STATUS" 1 "status of the import of a NaN rating"
e2e_expect_eq "$(head -n 1 "$E2E_RUN/err")" \
  'parlenza: nan.csv:2: rating_1 (column 4): "nan" is NaN, not a number a rating or slope can be' "the NaN refused"
printf 'key_name,date_1,score_1,rating_1,slope_1,date_2,score_2,rating_2,slope_2\r\nZERO,1,80,72,113,0,0,-0,-0\r\n' >zero.csv
run import zero.csv
e2e_expect_eq "$STATUS" 0 "status of the import with a -0 slot: $(err)"
run export
grep -q '^ZERO,,,,1,0,,,1,80,72,113,0,0,-0,-0,0,0,0,0,' "$E2E_RUN/out" || e2e_fail "ZERO's line: $(grep '^ZERO' "$E2E_RUN/out")"

echo "faults: all cases passed"

#!/usr/bin/env bash
# The command line through the real binary: export, import and history as
# plain commands, the screens on the imported file, -C DIR, the import
# refused while the screens hold the file, tee sets and playing handicaps,
# usage errors, help and version, write errors on standard output, - as
# standard output, and the install with the man page and the completion.
source "${E2E_LIB:?E2E_LIB names tests/e2e/lib.sh}"

BIN=$PARLENZA_BIN

# Runs the binary as a plain command in the current directory; stdout, stderr
# and the status land in $E2E_RUN/out, err and $STATUS.
run() {
  "$BIN" "$@" >"$E2E_RUN/out" 2>"$E2E_RUN/err"
  STATUS=$?
}
out() { cat "$E2E_RUN/out"; }
err() { cat "$E2E_RUN/err"; }
first_err() { head -n 1 "$E2E_RUN/err"; }

# A usage error: status 2, on stderr the reason and then the help to look
# at (LOOK: "parlenza --help" or "parlenza COMMAND --help"), nothing on
# stdout.
expect_usage_error() {
  local reason=$1 look=$2; shift 2
  run "$@"
  e2e_expect_eq "$STATUS" 2 "status of parlenza $*"
  e2e_expect_eq "$(err)" "parlenza: $reason
Try '$look'." "stderr of parlenza $*"
  e2e_expect_eq "$(out)" "" "stdout of parlenza $*"
}

# Starts the screens and takes them past the welcome screen to the menu.
to_menu() {
  e2e_start
  e2e_wait_for "Press any key to continue..."
  e2e_keys Space
  e2e_wait_for "P A R L E N Z A"
}

e2e_case "export, import into an empty folder, the screens there show the count"
src="$E2E_RUN/src"
mkdir -p "$src"
# In key-name order, as a purge leaves the file: the round trip is exact.
{
  e2e_record ADAMS Adams Al
  e2e_record BROWN "Brown, Jr" Bo
  e2e_record JONES 'Jo"nes' Jo
} >"$src/Scores.Ran"
cd "$src"
run export -o "$E2E_RUN/club.csv"
e2e_expect_eq "$STATUS" 0 "export status"
e2e_expect_eq "$(err)" "" "export messages"
e2e_expect_eq "$(head -c 62 "$E2E_RUN/club.csv")" \
  "key_name,start_date,last_name,first_name,total_scores,handicap" "export header"
grep -q '^BROWN,01-01-24,"Brown, Jr",Bo,0,0,,' "$E2E_RUN/club.csv" || e2e_fail "BROWN's line: $(cat "$E2E_RUN/club.csv")"
run export
e2e_expect_eq "$(out | md5sum)" "$(md5sum <"$E2E_RUN/club.csv")" "export to stdout and to -o"
cd "$E2E_WORK"
run import "$E2E_RUN/club.csv" --dry-run
e2e_expect_eq "$STATUS" 0 "dry-run status"
e2e_expect_eq "$(out)" "3 golfers would be added to Scores.Ran (dry run: nothing written)." "dry-run summary"
[ ! -e Scores.Ran ] || e2e_fail "a dry run made Scores.Ran"
run import "$E2E_RUN/club.csv"
e2e_expect_eq "$STATUS" 0 "import status"
e2e_expect_eq "$(out)" "Added 3 golfers to Scores.Ran." "import summary"
cmp -s Scores.Ran "$src/Scores.Ran" || e2e_fail "the imported Scores.Ran differs from the exported one"
run import "$E2E_RUN/club.csv"
e2e_expect_eq "$STATUS" 1 "second import status"
grep -qxF "parlenza: $E2E_RUN/club.csv:2: key_name (column 1): ADAMS is already in Scores.Ran" "$E2E_RUN/err" ||
  e2e_fail "second import: $(err)"
cmp -s Scores.Ran "$src/Scores.Ran" || e2e_fail "a refused import changed Scores.Ran"
to_menu
e2e_expect_cells 4 20 "There are currently 3 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

e2e_case "an import is refused while the screens hold the file"
{
  e2e_record ADAMS Adams Al
} >"$E2E_WORK/Scores.Ran"
printf 'key_name,last_name\r\nKING,King\r\n' >"$E2E_RUN/new.csv"
before=$(md5sum <"$E2E_WORK/Scores.Ran")
to_menu
cd "$E2E_WORK"
run import "$E2E_RUN/new.csv"
e2e_expect_eq "$STATUS" 1 "import status while the screens run"
[ -s "$E2E_RUN/err" ] || e2e_fail "no message for the refused import"
e2e_expect_eq "$(md5sum <Scores.Ran)" "$before" "Scores.Ran after the refused import"
e2e_keys Escape
e2e_wait_exit
run import "$E2E_RUN/new.csv"
e2e_expect_eq "$STATUS" 0 "import once the screens have ended: $(err)"

e2e_case "import from a pipe, and --update"
cd "$E2E_WORK"
printf 'key_name,last_name\r\nQUEEN,Quuen\r\n' | "$BIN" import - >"$E2E_RUN/out" 2>"$E2E_RUN/err"
e2e_expect_eq "$?" 0 "import - status: $(err)"
e2e_expect_eq "$(out)" "Added 1 golfer to Scores.Ran." "import - summary"
printf 'key_name,last_name\r\nQUEEN,Queen\r\nNEWBIE,Newman\r\n' >"$E2E_RUN/update.csv"
cat "$E2E_RUN/update.csv" | "$BIN" import /dev/stdin --update --dry-run >"$E2E_RUN/out" 2>"$E2E_RUN/err"
e2e_expect_eq "$(out)" 'QUEEN: last_name "Quuen" -> "Queen"
NEWBIE: added
1 golfer would be updated and 1 added in Scores.Ran (dry run: nothing written).' "--update --dry-run's list: $(err)"
run import --update "$E2E_RUN/update.csv"
e2e_expect_eq "$STATUS" 0 "--update status: $(err)"
e2e_expect_eq "$(out)" "Updated 1 golfer and added 1 in Scores.Ran." "--update summary"
run export
grep -q '^QUEEN,[^,]*,Queen,' "$E2E_RUN/out" || e2e_fail "QUEEN not updated: $(out)"
# A spreadsheet's semicolons read with the wrong separator: one hint line.
printf 'key_name;last_name\r\nKING;King\r\n' >"$E2E_RUN/semi.csv"
run import --separator , "$E2E_RUN/semi.csv"
e2e_expect_eq "$STATUS" 1 "import with the wrong separator"
e2e_expect_eq "$(err)" "parlenza: nothing imported: $E2E_RUN/semi.csv's header is separated by ';', not by ',': read it with --separator ';'" "the separator hint"
run import --separator ';' "$E2E_RUN/semi.csv"
e2e_expect_eq "$STATUS" 0 "import with the separator the hint names: $(err)"

e2e_case "-C DIR: the screens and the commands use the file in DIR"
club="$E2E_RUN/club"
mkdir -p "$club"
{
  e2e_record ADAMS Adams Al
  e2e_record BROWN Brown Bo
} >"$club/Scores.Ran"
printf '#!/bin/sh\nexec "%s" -C "%s"\n' "$BIN" "$club" >"$E2E_RUN/with-dir"
chmod +x "$E2E_RUN/with-dir"
PARLENZA_BIN="$E2E_RUN/with-dir"
to_menu
PARLENZA_BIN=$BIN
e2e_expect_cells 4 20 "There are currently 2 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0
[ ! -e "$E2E_WORK/Scores.Ran" ] || e2e_fail "-C DIR made a Scores.Ran in the current directory"
cd "$E2E_WORK"
run --data "$club" export -o club.csv
e2e_expect_eq "$STATUS" 0 "export with --data"
# The file named after the command is the user's, in the directory started in.
[ -f "$E2E_WORK/club.csv" ] || e2e_fail "-o FILE did not land in the starting directory"
e2e_expect_eq "$(grep -c '' club.csv)" 3 "lines exported from DIR"
run -C "$E2E_RUN/nowhere" export
e2e_expect_eq "$STATUS" 2 "status for a missing DIR"
e2e_expect_eq "$(err)" "parlenza: cannot use the data directory $E2E_RUN/nowhere: No such file or directory" \
  "message for a missing DIR"

e2e_case "history import of a CSV, then one golfer's scores as CSV"
cd "$E2E_WORK"
{
  e2e_record SMITH Smith John
  e2e_record ADAMS Adams Al
} >Scores.Ran
printf '%s\r\n' 'key_name,played_on,score,rating,slope,pcc,entered_at' \
  'smith,2026-05-10,85,72,113,1,2026-05-10 18:45:00' \
  'adams,2026-03-01,80,71,120,0,2026-03-01 16:30:00' \
  'SMITH,2026-04-02,82,72,113,0,2026-04-02 17:00:00' >"$E2E_RUN/scores.csv"
run history import "$E2E_RUN/scores.csv"
e2e_expect_eq "$STATUS" 0 "history import status: $(err)"
e2e_expect_eq "$(out)" "Imported 3 scores of 2 golfers into History.db." "history import summary"
run history smith --csv
e2e_expect_eq "$STATUS" 0 "history smith --csv status: $(err)"
# Oldest first; (82 - 72) x 113 / 113 = 10.0, (85 - 72 - 1) = 12.0.
printf '%s\r\n' 'played_on,score,rating,slope,pcc,differential,counts,index_after,adjustment,source,entered_at' \
  '2026-04-02,82,72,113,0,10.0,no,,,history import,2026-04-02 17:00:00' \
  '2026-05-10,85,72,113,1,12.0,no,,,history import,2026-05-10 18:45:00' >"$E2E_RUN/expected"
cmp -s "$E2E_RUN/out" "$E2E_RUN/expected" || e2e_fail "history smith --csv printed: $(out)"
# The record holds the two scores now: slot 1 the newest, dated MMDD.
run export
grep -q '^SMITH,01-01-24,Smith,John,2,0,,,510,85,72,113,402,82,72,113,0,' "$E2E_RUN/out" ||
  e2e_fail "SMITH's record after the history import: $(grep '^SMITH' "$E2E_RUN/out")"
e2e_case "tees import, then playing --csv from the tee set imported"
play="$E2E_RUN/play"
mkdir -p "$play"
cd "$play"
# ADAMS: three 100s at 70.3 and 113, differentials 29.7, index 29.7 - 2.0 =
# 27.7. On 71.1 and 129 at 85%: 27.7 x 129 / 113 - 0.9 = 30.72... -> 31, and
# 30.72... x 0.85 = 26.11... -> 26. CLARK has no scores and no index.
printf '%s\r\n' "key_name,last_name,first_name,date_1,score_1,rating_1,slope_1,date_2,score_2,rating_2,slope_2,date_3,score_3,rating_3,slope_3" \
  "ADAMS,Adams,Ann,103,100,70.3,113,102,100,70.3,113,101,100,70.3,113" "CLARK,Clark,Cy,,,,,,,,,,,," >golfers.csv
run import golfers.csv
e2e_expect_eq "$STATUS" 0 "golfers import status: $(err)"
printf 'course,tee,gender,par,rating,slope\r\nOld Course,White,M,72,71.1,129\r\n' >tees.csv
run tees import tees.csv
e2e_expect_eq "$STATUS" 0 "tees import status: $(err)"
e2e_expect_eq "$(out)" "Imported 1 tee set into History.db." "tees import summary"
printf 'course,tee,gender,par,rating\r\nNew,Red,M,70,69.0\r\n' >bad.csv
run tees import bad.csv
e2e_expect_eq "$STATUS" 1 "status of a refused tees import"
e2e_expect_eq "$(first_err)" "parlenza: bad.csv:1: the header has no slope column" "refused tees import"
run tees --csv
e2e_expect_eq "$(out)" "$(printf 'course,tee,gender,par,rating,slope\r\nOld Course,White,M,72,71.1,129\r')" \
  "tee sets after the refused import"
run playing --tee White --allowance 85 --csv
e2e_expect_eq "$STATUS" 0 "playing status: $(err)"
e2e_expect_eq "$(out)" "$(printf '%s\r\n' "key_name,last_name,first_name,index,course_handicap,playing_handicap" \
  "ADAMS,Adams,Ann,27.7,31,26" "CLARK,Clark,Cy,,,")" "playing --csv"
run playing --tee Red
e2e_expect_eq "$STATUS" 1 "playing from a tee not held"

e2e_case "usage errors, help and version"
cd "$E2E_WORK"
expect_usage_error "unknown command 'frobnicate'" "parlenza --help" frobnicate
expect_usage_error "unknown option --frob" "parlenza --help" --frob
expect_usage_error "unknown option -x" "parlenza --help" -x export
expect_usage_error "option -C needs a value" "parlenza --help" -C
expect_usage_error "export takes no file name: 'all.csv' (use -o FILE)" "parlenza export --help" export all.csv
expect_usage_error "unknown option --csv" "parlenza export --help" export --csv
expect_usage_error "import needs the CSV file to read" "parlenza import --help" import
expect_usage_error "unknown option --fix" "parlenza check --help" check --fix
expect_usage_error "unknown command 'nosuch'" "parlenza --help" help nosuch
expect_usage_error "--xlsx needs -o FILE: a workbook is not written to standard output" "parlenza export --help" export --xlsx
[ ! -e Scores.Ran ] || e2e_fail "a usage error made Scores.Ran"
# help, and the help of a command however asked, on stdout with status 0.
for help in --help -h help "export --help" "help export" "check --help" "handicaps -h" "help history export"; do
  # shellcheck disable=SC2086
  run $help
  e2e_expect_eq "$STATUS" 0 "status of $help"
  e2e_expect_eq "$(err)" "" "stderr of $help"
  case $help in
    -*|help) want="Usage: parlenza [-C DIR] [COMMAND [ARGUMENTS]]" ;;
    help\ *) want="Usage: parlenza [-C DIR] ${help#help }" ;;
    *) want="Usage: parlenza [-C DIR] ${help%% -*}" ;;
  esac
  [[ "$(out | head -n 1)" == "$want"* ]] || e2e_fail "first line of $help: $(out | head -n 1)"
done
e2e_expect_eq "$("$BIN" export --help)" "$("$BIN" help export)" "export --help and help export"
run --version
e2e_expect_eq "$STATUS" 0 "status of --version"
[[ "$(out)" =~ ^parlenza\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || e2e_fail "--version printed: $(out)"

e2e_case "standard output that cannot be written: status 1 and a message"
cd "$E2E_WORK"
e2e_record SMITH Smith John >Scores.Ran
printf 'key_name\r\nKING\r\n' >new.csv
for args in --help --version "help export" "export --help" export "export -o -" check "import --dry-run new.csv" \
  "history export" handicaps "tees --csv" "completion bash"; do
  # shellcheck disable=SC2086
  "$BIN" $args >/dev/full 2>"$E2E_RUN/err"
  STATUS=$?
  e2e_expect_eq "$STATUS" 1 "status of $args >/dev/full"
  # The reason, when the failed write is still known at the end.
  [[ "$(err)" =~ ^"parlenza: cannot write to standard output"(": No space left on device")?$ ]] ||
    e2e_fail "stderr of $args >/dev/full: $(err)"
done

e2e_case "-o - is standard output"
cd "$E2E_WORK"
e2e_record SMITH Smith John >Scores.Ran
for command in export "history export"; do
  # shellcheck disable=SC2086
  run $command -o -
  e2e_expect_eq "$STATUS" 0 "status of $command -o -: $(err)"
  # shellcheck disable=SC2086
  e2e_expect_eq "$(out | md5sum)" "$("$BIN" $command | md5sum)" "$command -o - and to standard output"
  [ ! -e ./- ] || e2e_fail "$command -o - made a file named -"
done

e2e_case "install puts the binary and the man page under the prefix"
prefix="$E2E_RUN/prefix"
cmake --install "$(dirname "$BIN")" --prefix "$prefix" >"$E2E_RUN/install.log" 2>&1 ||
  e2e_fail "cmake --install failed: $(cat "$E2E_RUN/install.log")"
[ -x "$prefix/bin/parlenza" ] || e2e_fail "no bin/parlenza under the prefix"
e2e_expect_eq "$("$prefix/bin/parlenza" --version)" "$("$BIN" --version)" "installed version"
page="$prefix/share/man/man1/parlenza.1.gz"
[ -f "$page" ] || e2e_fail "no share/man/man1/parlenza.1.gz under the prefix"
completion="$prefix/share/bash-completion/completions/parlenza"
[ -f "$completion" ] || e2e_fail "no share/bash-completion/completions/parlenza under the prefix"
cmp -s "$completion" <("$BIN" completion bash) || e2e_fail "the installed completion is not the program's"
if command -v groff >/dev/null 2>&1; then
  warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
  e2e_expect_eq "$warnings" "" "groff warnings for the man page"
  # At 80 columns, as man shows it there, without bold and underlining.
  text=$(gzip -dc "$page" | groff -man -Tutf8 -rLL=78n -P-cbou 2>/dev/null)
  for word in export --xlsx import check handicaps history tees playing --allowance --dry-run --data PARLENZA_PRINTER \
    ESCDELAY "EXIT STATUS"; do
    grep -q -- "$word" <<<"$text" || e2e_fail "the man page does not mention $word"
  done
  # Each command's heading is its synopsis in the usage text, on one line
  # (a short one with the text beside it).
  commands=$("$BIN" --help | awk -F '  +' '/^  [a-z]/ { print $2 }')
  [ -n "$commands" ] || e2e_fail "no commands read from --help"
  while read -r synopsis; do
    awk -v tag="       $synopsis" '$0 == tag || index($0, tag "  ") == 1 { found = 1 } END { exit !found }' <<<"$text" ||
      e2e_fail "the man page has no heading line '$synopsis'"
  done <<<"$commands"
fi

echo "cli: all cases passed"

#!/usr/bin/env bash
# A first-tee schedule of three foursomes typed into the real program, and the
# sheet it leaves in "Printer.txt".
source "$E2E_LIB"

TEE_ROW='  Starting Tee. If all starts on are on first tee, enter a CR.?'

# Types one answer once its prompt is on screen.
answer() {
  e2e_wait_for "$1"
  e2e_type "$2"
  e2e_keys Enter
}

foursome() {   # tee, four players
  answer 'Starting Tee. If all starts on are on first tee' "$1"
  answer 'First player in foursome.' "$2"
  answer 'Second player in foursome is:' "$3"
  answer 'Third player in foursome is:' "$4"
  answer 'Fourth player in foursome is:' "$5"
}

e2e_case "first tee, three foursomes"
e2e_start
e2e_wait_for "Press any key to continue..."
e2e_keys Space
e2e_wait_for "There are currently"
e2e_keys m
e2e_wait_for "T E E O F F   S C H E D U L E  O P T I O N S"
e2e_expect_row 4 " Option number one is for all starts on first tee at 7 and 8 minute intervals."
answer "Enter number of option selected (1, 2, or 3):?" 1

answer "Tournament Date is ?" "06-15-24"
answer "Tournament Location is ?" "Pine Hill"
e2e_wait_for "Put paper in printer on first line below perforation."
e2e_expect_cells 7 7 "Put paper in printer on first line below perforation."
answer "Enter Starting Time (For example, 0800 or 1300)" "0800"
foursome "" "Ann Lee" "Bob Ray" "Cy Dunn" "Di Moss"
# Each later foursome is asked on a cleared screen, without the frame.
e2e_wait_row 13 "$TEE_ROW"
e2e_expect_row 1 ""
foursome "" "Eve" "Fay" "Gus" "Hal"
e2e_wait_row 13 "$TEE_ROW"
foursome "10" "Ida" "Jo" "Kim" "Lou"
e2e_wait_row 13 "$TEE_ROW"
answer 'Starting Tee. If all starts on are on first tee' ""
answer 'First player in foursome.' "ZZ"

e2e_wait_for "There are currently"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0

rule=$(printf '=%.0s' $(seq 1 77))
row() { printf ' %-5s| %-3s| %-13s| %-15s| %-16s| %-14s|' "$@"; }
{
  for _ in 1 2 3 4 5; do echo; done
  echo "$rule"
  echo "        K O R V A L E N  G O L F  C L U B  "
  echo " ======================"
  echo " STARTING TIMES FOR TOURNAMENT ON 06-15-24"
  echo " AT THE Pine Hill"
  echo "$rule"
  echo "TIME  |Tee |    Player#1  |     Player#2   |    Player#3     | Player#4    |"
  echo "$rule"
  row 0800 1 "Ann Lee" "Bob Ray" "Cy Dunn" "Di Moss"; echo
  row 807 1 Eve Fay Gus Hal; echo
  row 815 10 Ida Jo Kim Lou; echo
  echo " $rule"
  echo
  echo "                                   Page One"
  echo; echo; echo
} | sed 's/$/\r/' >"$E2E_TMP/expected.txt"

[ -f "$E2E_WORK/Printer.txt" ] || e2e_fail "no Printer.txt written"
if ! cmp -s "$E2E_TMP/expected.txt" "$E2E_WORK/Printer.txt"; then
  diff <(cat -A "$E2E_TMP/expected.txt") <(cat -A "$E2E_WORK/Printer.txt") >&2
  e2e_fail "Printer.txt differs from the expected sheet"
fi
echo "ok"

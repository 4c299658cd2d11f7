#!/usr/bin/env bash
# `parlenza check` and `parlenza handicaps` as plain commands through the
# real binary: results on stdout, messages on stderr, the exit status, and
# "Scores.Ran" left as it was.
source "${E2E_LIB:?E2E_LIB names tests/e2e/lib.sh}"

# golfers KEY:LAST:FIRST:MARK:HANDICAP_BITS:SCORES... > Scores.Ran, where
# SCORES is score/rating/slope,... newest first.
golfers() {
  python3 - "$@" <<'EOF'
import struct, sys
out = b""
for spec in sys.argv[1:]:
    key, last, first, mark, bits, scores = spec.split(":")
    slots = [s.split("/") for s in scores.split(",")] if scores else []
    rec = key.encode().ljust(20) + b"01-01-24" + first.encode().ljust(10) + last.encode().ljust(15)
    rec += (" %d" % len(slots)).encode().ljust(3) + struct.pack("<I", int(bits, 16)) + mark.encode()
    for k in range(20):
        if k < len(slots):
            s, r, sl = slots[k]
            rec += struct.pack("<hhff", k + 1, int(s), float(r), float(sl))
        else:
            rec += bytes(12)
    assert len(rec) == 301
    out += rec
sys.stdout.buffer.write(out)
EOF
}

# The handicap's worked example: 14.591997 (416978D2); its WHS index, from
# the differentials 18.5 17.0 20.0 16.7 15.2 worked by hand, is 15.2.
SMITH="SMITH:Smith:John: :416978D2:92/71.5/125,88/70.2/118,95/72.0/130,90/71.5/125,85/69.8/113"
ADAMS="ADAMS:Adams:Peter:*:0:80/72/113,85/71/120"

# run ARGS...: the binary from E2E_WORK; sets OUT, ERR, STATUS.
run() {
  (cd "$E2E_WORK" && "$PARLENZA_BIN" "$@" >"$E2E_RUN/out" 2>"$E2E_RUN/err")
  STATUS=$?
  OUT=$(cat "$E2E_RUN/out")
  ERR=$(cat "$E2E_RUN/err")
}

e2e_case "check: a clean file, the marked golfers listed, nothing written"
golfers "$SMITH" "$ADAMS" >"$E2E_WORK/Scores.Ran"
before=$(md5sum <"$E2E_WORK/Scores.Ran")
run check
e2e_expect_eq "$STATUS" 0 "exit status"
e2e_expect_eq "$OUT" $'2 golfers, 1 marked for the next purge\n  marked: record 2 "ADAMS"\nNo problems found.' "stdout"
e2e_expect_eq "$ERR" "" "stderr"
e2e_expect_eq "$(md5sum <"$E2E_WORK/Scores.Ran")" "$before" "Scores.Ran after check"

e2e_case "check -C DIR: problems on stdout with record number and key name, status 1"
mkdir "$E2E_WORK/club"
golfers "$SMITH" "smith:Smith:Jane: :3F800000:" >"$E2E_WORK/club/Scores.Ran"
printf 'xyz' >>"$E2E_WORK/club/Scores.Ran"
run -C club check
e2e_expect_eq "$STATUS" 1 "exit status"
e2e_expect_eq "$OUT" "$(printf '%s\n' \
  '2 golfers, 0 marked for the next purge' \
  'record 2 "smith": the key name holds lower case, which cannot be typed' \
  'record 2 "smith": the handicap 1 is not the 0 its scores give' \
  'Scores.Ran: 3 stray bytes after the last whole record, record 2 "smith"' \
  '3 problems found.')" "stdout"
[ ! -e "$E2E_WORK/Scores.Ran" ] || e2e_fail "check made a Scores.Ran outside -C DIR"

e2e_case "check: no Scores.Ran is status 2, the reason on stderr, nothing created"
run check
e2e_expect_eq "$STATUS" 2 "exit status"
e2e_expect_eq "$OUT" "" "stdout"
e2e_expect_eq "$ERR" "parlenza: Cannot open Scores.Ran: No such file or directory" "stderr"
[ ! -e "$E2E_WORK/Scores.Ran" ] || e2e_fail "check created Scores.Ran"

e2e_case "handicaps: key-name order, the card's form and the index"
golfers "$SMITH" "$ADAMS" >"$E2E_WORK/Scores.Ran"
run handicaps
e2e_expect_eq "$STATUS" 0 "exit status"
e2e_expect_eq "$OUT" "$(printf '%s\n' \
  'ADAMS                 Adams           Peter           2   0.0      -      -' \
  'SMITH                 Smith           John            5  14.6   15.2      -')" "stdout"

e2e_case "-C DIR handicaps --csv: CR LF lines, the shortest real form"
mkdir "$E2E_WORK/club"
golfers "$SMITH" "$ADAMS" >"$E2E_WORK/club/Scores.Ran"
run -C club handicaps --csv
e2e_expect_eq "$STATUS" 0 "exit status"
e2e_expect_eq "$(od -An -c "$E2E_RUN/out" | tr -s ' ' | tr -d '\n')" \
  "$(printf 'key_name,last_name,first_name,scores,handicap,whs_index,low_index,adjustment\r\nADAMS,Adams,Peter,2,0,,,\r\nSMITH,Smith,John,5,14.591997,15.2,,\r\n' | od -An -c | tr -s ' ' | tr -d '\n')" \
  "stdout bytes"

e2e_case "import, then handicaps: 72.3 at slope 114 gives exactly 5.65, up to 5.7"
# The differentials are 113 x 5.7 / 114 = 5.65 (5.7), 29.0 and 29.0: three
# scores, the lowest less 2.0 is 3.7. On the single 72.30000305 it was 3.6.
printf 'key_name,score_1,rating_1,slope_1,score_2,rating_2,slope_2,score_3,rating_3,slope_3\r\nTIEA,78,72.3,114,99,70,113,99,70,113\r\n' >"$E2E_RUN/tiea.csv"
run import "$E2E_RUN/tiea.csv"
e2e_expect_eq "$STATUS" 0 "import status ($ERR)"
run handicaps
e2e_expect_eq "$STATUS" 0 "exit status"
case $OUT in
  "TIEA "*" 3 "*) ;;
  *) e2e_fail "not TIEA's line with three scores: $OUT" ;;
esac
# The index, then the Low Handicap Index ("-" below twenty scores).
e2e_expect_eq "$(awk '{ print $(NF - 1) }' <<<"$OUT")" "3.7" "the index"

e2e_case "import, then handicaps --csv: an exceptional score's reduction is shown"
# At 72 and 113 a differential is the score less 72: 20.0 on 1, 2 and 3 June
# give 18.0; 10.0 on 10 June is 8.0 better, so each differential loses 1.0:
# the lowest of four, 9.0, less 1.0 is 8.0.
printf 'key_name,date_1,score_1,rating_1,slope_1,date_2,score_2,rating_2,slope_2,date_3,score_3,rating_3,slope_3,date_4,score_4,rating_4,slope_4\r\nESR,610,82,72,113,603,92,72,113,602,92,72,113,601,92,72,113\r\n' >"$E2E_RUN/esr.csv"
run import "$E2E_RUN/esr.csv"
e2e_expect_eq "$STATUS" 0 "import status ($ERR)"
run handicaps --csv
e2e_expect_eq "$STATUS" 0 "exit status ($ERR)"
case $OUT in
  *$'\r\n'"ESR,,,4,"*",8.0,,-1.0"$'\r') ;;
  *) e2e_fail "not the reduced index: $OUT" ;;
esac

e2e_case "usage errors: a reason and where to look on stderr, status 2"
golfers "$SMITH" >"$E2E_WORK/Scores.Ran"
for args in "handicaps --bogus" "handicaps extra" "check --fix"; do
  # shellcheck disable=SC2086
  run $args
  e2e_expect_eq "$STATUS" 2 "exit status of $args"
  e2e_expect_eq "$OUT" "" "stdout of $args"
  e2e_expect_eq "$(sed -n 2p <<<"$ERR")" "Try 'parlenza ${args%% *} --help'." "second line for $args"
  e2e_expect_eq "$(wc -l <<<"$ERR")" 2 "lines on stderr for $args"
done

echo "ok"

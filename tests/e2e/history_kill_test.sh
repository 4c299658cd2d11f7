#!/usr/bin/env bash
# SIGKILL at random instants of an import and of the screens' saves: at the
# next command Scores.Ran and History.db agree, every golfer's held scores
# as many as its count (no score lost, none counted twice).
source "$E2E_LIB"

# Checks the folder: for every golfer of Scores.Ran, its scores held in the
# history are as many as its count; no golfer outside the file has any.
agree() {
  python3 - "$1" <<'PY' || e2e_fail "Scores.Ran and History.db disagree ($2)"
import sqlite3, sys, collections
folder = sys.argv[1]
ran = open(folder + "/Scores.Ran", "rb").read()
counts = {}
for n in range(len(ran) // 301):
    rec = ran[n * 301:(n + 1) * 301]
    counts[rec[:20]] = int(rec[53:56].decode().strip() or 0)
db = sqlite3.connect(folder + "/History.db")
held = collections.Counter(k for (k,) in db.execute(
    "SELECT key_name FROM scores WHERE corrected_at IS NULL AND purged_on IS NULL"))
bad = [(k, counts.get(k), held.get(k, 0)) for k in set(counts) | set(held) if counts.get(k, 0) != held.get(k, 0)]
assert not bad, bad[:5]
PY
}

# A club of 2,000 golfers with five scores each, and 4,000 more to import.
python3 - "$E2E_TMP" <<'PY'
import struct, sys
def record(key, scores):
    rec = key.ljust(20).encode() + b"01-01-24" + b"First".ljust(10) + b"Last".ljust(15)
    rec += (" %d " % len(scores)).encode()[:3].ljust(3) + struct.pack("<f", 0.0) + b" "
    for date, score in scores:
        rec += struct.pack("<hhff", date, score, 71.5, 125.0)
    return rec + b"\0" * (301 - len(rec))
with open(sys.argv[1] + "/base.ran", "wb") as f:
    for g in range(2000):
        f.write(record("BASE%05d" % g, [(601 - k, 80 + (g + k) % 20) for k in range(5)]))
head = ["key_name"] + [c for k in range(1, 6) for c in ("date_%d" % k, "score_%d" % k, "rating_%d" % k, "slope_%d" % k)]
with open(sys.argv[1] + "/more.csv", "w") as f:
    f.write(",".join(head) + "\r\n")
    for g in range(4000):
        f.write(",".join(["NEW%05d" % g] + [v for k in range(5) for v in (str(520 - k), str(85 + k), "70.1", "121")]) + "\r\n")
PY

e2e_case "import killed at random instants"
for delay in 0.005 0.02 0.04 0.06 0.08 0.1 0.13 0.17 0.22 0.3; do
  rm -f "$E2E_WORK"/*
  cp "$E2E_TMP/base.ran" "$E2E_WORK/Scores.Ran"
  (cd "$E2E_WORK" && "$PARLENZA_BIN" handicaps >/dev/null) || e2e_fail "the history was not seeded"
  (cd "$E2E_WORK" && exec "$PARLENZA_BIN" import "$E2E_TMP/more.csv" >/dev/null 2>&1) &
  sleep "$delay"
  kill -KILL $! 2>/dev/null
  wait $! 2>/dev/null
  (cd "$E2E_WORK" && "$PARLENZA_BIN" handicaps >/dev/null) || e2e_fail "handicaps after the kill failed"
  agree "$E2E_WORK" "import killed after $delay s"
done

e2e_case "the screens killed while scores are being saved"
cp "$E2E_TMP/base.ran" "$E2E_WORK/Scores.Ran"
for round in 1 2 3 4 5 6; do
  if [ "$round" = 1 ]; then e2e_start; else e2e_restart; fi
  e2e_wait_for "Press any key to continue..."
  e2e_keys Enter
  e2e_wait_for "There are currently 2000 records in the file"
  e2e_type b
  e2e_wait_for "Press <Enter> to view a record"
  e2e_keys Enter
  e2e_wait_for "Key Name: "
  e2e_type "base0000$round"
  e2e_keys Enter
  e2e_wait_for "Record Number:"
  e2e_type a
  e2e_wait_for "Date:"
  # The save and the kill race: the kill lands before, during or after it.
  e2e_type "602"; e2e_keys Enter; e2e_type "77"; e2e_keys Enter
  e2e_type "70.4"; e2e_keys Enter; e2e_type "118"; e2e_keys Enter
  e2e_wait_for "Press <S> to save this record as shown."
  e2e_type s
  sleep "0.00$round"
  kill -KILL "$(e2e_pid)"
  e2e_wait_exit
  (cd "$E2E_WORK" && "$PARLENZA_BIN" handicaps >/dev/null) || e2e_fail "handicaps after the kill failed"
  agree "$E2E_WORK" "screens killed in round $round"
done

echo "ok"

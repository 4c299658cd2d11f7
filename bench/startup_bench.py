#!/usr/bin/env python3
"""Start-up CPU time with 32,767 records against start-up on an empty file.

    bench/startup_bench.py [BUILD_DIR] [RUNS]

Whole-process CPU time from the start to "Press any key to continue..."
(the program then sleeps in its key wait), the median of RUNS runs of each,
taken in turn in the same run of this script. Goal: a ratio of at most 2.
"""
import os
import random
import statistics
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ptydrive import PtyProgram  # noqa: E402

ROOT = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
BIN = os.path.join(BUILD, "parlenza")
RECORDS = 32767


def record(key, last, first, scores):
    """One 301-byte golfer record: texts blank-padded, numbers little-endian."""
    head = (key.ljust(20) + "01-01-24" + first.ljust(10)[:10] + last.ljust(15)[:15]).encode()
    head += (" %d" % len(scores)).ljust(3).encode()[:3]
    head += struct.pack("<f", 12.3) + b" "
    slots = b"".join(struct.pack("<hhff", date, score, 71.5, 113.0) for date, score in scores)
    return head + slots + bytes(240 - len(slots))


def big_file(path):
    rng = random.Random(1)
    order = list(range(RECORDS))
    rng.shuffle(order)   # the file in no particular order of key names
    with open(path, "wb") as f:
        for n in order:
            name = "G%05d%s" % (n, "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(6)))
            scores = [(240101 % 32768, rng.randint(70, 110)) for _ in range(rng.randint(0, 20))]
            f.write(record(name, "Last" + name, "First", scores))
    assert os.path.getsize(path) == RECORDS * 301


def one_start(work):
    with PtyProgram([BIN], cwd=work) as p:
        p.wait_text("continue...", timeout=60)
        p.wait_sleeping(timeout=60)
        return p.cpu_ns()


def main():
    if not os.access(BIN, os.X_OK):
        sys.exit("no parlenza binary in %s (build first)" % BUILD)
    with tempfile.TemporaryDirectory() as tmp:
        empty = os.path.join(tmp, "empty")
        full = os.path.join(tmp, "full")
        os.mkdir(empty)
        os.mkdir(full)
        big_file(os.path.join(full, "Scores.Ran"))
        before = open(os.path.join(full, "Scores.Ran"), "rb").read()
        times = {"empty": [], "full": []}
        for _ in range(RUNS):
            open(os.path.join(empty, "Scores.Ran"), "wb").close()
            times["empty"].append(one_start(empty))
            times["full"].append(one_start(full))
        unchanged = open(os.path.join(full, "Scores.Ran"), "rb").read() == before
    e = statistics.median(times["empty"]) / 1e6
    f = statistics.median(times["full"]) / 1e6
    print("start-up to \"Press any key to continue...\", median of %d runs each" % RUNS)
    print("  empty file:         %7.2f ms CPU  (runs: %s)" % (e, " ".join("%.2f" % (t / 1e6) for t in times["empty"])))
    print("  %d records:      %7.2f ms CPU  (runs: %s)" % (RECORDS, f, " ".join("%.2f" % (t / 1e6) for t in times["full"])))
    print("  ratio %.2f (goal at most 2)" % (f / e))
    print("  records file unchanged by the starts: %s" % ("yes" if unchanged else "NO"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Export, import and check of 32,767 golfers with 20 scores each, against a copy.

    bench/cli_bench.py [BUILD_DIR] [RUNS]

Wall-clock time of `parlenza export -o FILE` (the CSV written, synced and
renamed into place), of `parlenza import FILE` into an empty folder (the
new Scores.Ran written, synced and swapped in, and its 655,340 scores taken
into the new History.db) and of `parlenza check`, each against `cp` of the
same Scores.Ran followed by `sync` of the copy, the median of RUNS runs of
each, taken in turn in the same run of this script: once on every core the
script may use, once pinned to two of them (the affinity set for the
commands, as taskset does). The club's history is made before the timing,
so that export and check find it in step.
"""
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
BIN = os.path.join(BUILD, "parlenza")
RECORDS = 32767


def record(rng, key):
    """One 301-byte golfer with 20 scores: texts blank-padded, numbers little-endian."""
    last = rng.choice(["Smith", "O'Brien", "M\x81ller", "Jos\x82", "Ng, Tran"]) + key[-4:]
    first = rng.choice(["Ann", "Bo", "\x90mile", "Karl"])
    head = key.ljust(20).encode("latin-1") + b"01-12-24"
    head += first.ljust(10)[:10].encode("latin-1") + last.ljust(15)[:15].encode("latin-1")
    head += b" 20" + struct.pack("<f", rng.uniform(-2, 36)) + (b"*" if rng.random() < 0.1 else b" ")
    slots = b""
    for _ in range(20):
        slots += struct.pack("<hhff", rng.randint(1, 32000), rng.randint(65, 120),
                             rng.randint(650, 770) / 10.0, float(rng.randint(55, 155)))
    return head + slots


def big_file(path):
    rng = random.Random(3)
    order = list(range(RECORDS))
    rng.shuffle(order)   # the file in no particular order of key names
    with open(path, "wb") as f:
        for n in order:
            f.write(record(rng, "G%05d%s" % (n, "".join(rng.choice("ABCDEFGHJK") for _ in range(5)))))
    assert os.path.getsize(path) == RECORDS * 301


def timed(argv, cwd, cores=None):
    pin = (lambda: os.sched_setaffinity(0, cores)) if cores else None
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=pin)
    took = time.perf_counter() - start
    if done.returncode != 0 and argv[-1] != "check":   # check's 1 is the problems it found
        sys.exit("%s failed (%d): %s" % (" ".join(argv), done.returncode, done.stderr.decode()))
    return took


def copy_and_sync(src, dst):
    start = time.perf_counter()
    subprocess.run(["cp", src, dst], check=True)
    subprocess.run(["sync", dst], check=True)
    return time.perf_counter() - start


def measure(club, tmp, scores, csv, cores):
    copies, exports, imports, checks = [], [], [], []
    for run in range(RUNS):
        target = os.path.join(tmp, "copy.Ran")
        copies.append(copy_and_sync(scores, target))
        os.remove(target)
        exports.append(timed([BIN, "-C", club, "export", "-o", csv], tmp, cores))
        checks.append(timed([BIN, "-C", club, "check"], tmp, cores))
        empty = os.path.join(tmp, "empty%d" % run)
        os.mkdir(empty)
        imports.append(timed([BIN, "-C", empty, "import", csv], tmp, cores))
        shutil.rmtree(empty)
    copy = statistics.median(copies)
    export = statistics.median(exports)
    check = statistics.median(checks)
    imported = statistics.median(imports)
    where = "every core (%d)" % len(os.sched_getaffinity(0)) if cores is None else "two cores %s" % sorted(cores)
    print("on %s:" % where)
    print("  cp + sync of Scores.Ran  %7.1f ms" % (copy * 1e3))
    print("  export -o FILE           %7.1f ms  %5.2fx  (goal <= 2.5x on two cores)" % (export * 1e3, export / copy))
    print("  import into an empty dir %7.1f ms  %5.2fx  (goal <= 3.5x on two cores)" % (imported * 1e3, imported / copy))
    print("  check                    %7.1f ms  %5.2fx  (goal <= export)" % (check * 1e3, check / copy))


def main():
    if not os.access(BIN, os.X_OK):
        sys.exit("no parlenza binary in %s (build first)" % BUILD)
    with tempfile.TemporaryDirectory() as tmp:
        club = os.path.join(tmp, "club")
        os.mkdir(club)
        scores = os.path.join(club, "Scores.Ran")
        big_file(scores)
        csv = os.path.join(tmp, "club.csv")
        timed([BIN, "-C", club, "export", "-o", csv], tmp)   # the history made
        print("%d golfers, 20 scores each: Scores.Ran %.1f MB, CSV %.1f MB; median of %d runs"
              % (RECORDS, os.path.getsize(scores) / 1e6, os.path.getsize(csv) / 1e6, RUNS))
        measure(club, tmp, scores, csv, None)
        allowed = sorted(os.sched_getaffinity(0))
        if len(allowed) > 2:
            measure(club, tmp, scores, csv, set(allowed[:2]))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The score history's costs, with 32,767 golfers of twenty scores each.

    bench/history_bench.py [BUILD_DIR] [BASELINE_BIN] [RUNS]

BASELINE_BIN, when given, is a parlenza built without the history (an
older commit's build): the start-up, the save and `handicaps` are timed
against it. The figures:

  - start-up CPU to "Press any key to continue..." with the history in
    step, against the baseline on the same club (goal: at most 1.3x);
  - seeding the history (the first command on a club without History.db)
    against the sqlite3 shell's .import of the same rows as CSV into the
    same table in one transaction (goal: at most 2x);
  - one score saved on the screens, S to "Enter another Score ?", wall
    time, against the baseline's save (one sync);
  - `parlenza handicaps` of the whole club from the history, against the
    baseline's (goal: within 2x).

The folders are made beside the build (on its disk, so syncs cost what
they cost there), never in a memory file system.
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

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ptydrive import PtyProgram  # noqa: E402

ROOT = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
BASELINE = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else None
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
BIN = os.path.join(BUILD, "parlenza")
RECORDS = 32767


def record(key, scores):
    head = (key.ljust(20) + "01-01-24" + "First".ljust(10) + ("Last" + key).ljust(15)[:15]).encode()
    head += (" %d" % len(scores)).ljust(3).encode()[:3] + struct.pack("<f", 12.3) + b" "
    slots = b"".join(struct.pack("<hhff", d, s, r, sl) for d, s, r, sl in scores)
    return head + slots + bytes(240 - len(slots))


def club(path):
    rng = random.Random(1)
    with open(path, "wb") as f:
        for n in range(RECORDS):
            key = "G%05d%s" % (n, "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(5)))
            scores = []
            month, day = 12, 28
            for _ in range(20):
                scores.append((month * 100 + day, rng.randint(70, 110), rng.choice([69.8, 71.5, 72.3, 70.1]),
                               rng.choice([113.0, 121.0, 125.0, 131.0])))
                day -= rng.randint(3, 14)
                while day < 1:
                    month = 12 if month == 1 else month - 1
                    day += 28
            f.write(record(key, scores))


def cpu_of_start(binary, work):
    with PtyProgram([binary], cwd=work) as p:
        p.wait_text("continue...", timeout=120)
        p.wait_sleeping(timeout=120)
        return p.cpu_ns() / 1e6


def wall(argv, cwd, **kw):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL, **kw)
    return (time.perf_counter() - start) * 1000


def save_times(binary, work, count):
    """Wall ms from S to the next question, count saves of one golfer."""
    times = []
    with PtyProgram([binary], cwd=work) as p:
        p.wait_text("continue...", timeout=120)
        p.send(" ")
        p.wait_text("records in the file", timeout=30)
        p.send("b")
        p.wait_text("view a record")
        p.key("Enter")
        p.wait_text("Key Name:")
        p.send("G00001\r")
        p.wait_text("Record Number:")
        p.send("a")
        for n in range(count):
            p.wait_text("Date:")
            p.send("%d\r80\r71.5\r125\r" % (101 + n))
            p.wait_text("save this record")
            mark = p.mark()
            start = time.perf_counter()
            p.send("s")
            p.wait_text("another Score", since=mark)
            times.append((time.perf_counter() - start) * 1000)
            p.send("y")
    return times


def median(values):
    return statistics.median(values)


def show(label, values, unit="ms"):
    print("  %-44s %9.2f %s  (runs: %s)" % (label, median(values), unit, " ".join("%.1f" % v for v in values)))


def main():
    if not os.access(BIN, os.X_OK):
        sys.exit("no parlenza binary in %s (build first)" % BUILD)
    if shutil.which("sqlite3") is None:
        sys.exit("the sqlite3 shell is needed for the floor (Debian package sqlite3)")
    with tempfile.TemporaryDirectory(dir=BUILD) as tmp:
        master = os.path.join(tmp, "Scores.Ran")
        club(master)
        seeded = os.path.join(tmp, "seeded")
        print("history of %d golfers, 20 scores each (median of %d runs)" % (RECORDS, RUNS))

        # Seeding: the first command on the club, against the shell's .import.
        seed, floor = [], []
        for run in range(RUNS):
            work = os.path.join(tmp, "seed%d" % run)
            os.mkdir(work)
            shutil.copy(master, work)
            seed.append(wall([BIN, "handicaps"], work))
            if run == 0:
                shutil.copytree(work, seeded)
                schema = subprocess.run(["sqlite3", os.path.join(work, "History.db"), ".schema scores"],
                                        check=True, capture_output=True, text=True).stdout
                csv = os.path.join(tmp, "rows.csv")
                with open(csv, "w") as out:
                    subprocess.run(["sqlite3", "-csv", os.path.join(work, "History.db"), "SELECT * FROM scores"],
                                   check=True, stdout=out)
                rows = int(subprocess.run(["sqlite3", os.path.join(work, "History.db"), "SELECT count(*) FROM scores"],
                                          check=True, capture_output=True, text=True).stdout)
            shutil.rmtree(work)
            db = os.path.join(tmp, "floor%d.db" % run)
            script = "PRAGMA synchronous=FULL;\n%s\nBEGIN;\n.import --csv %s scores\nCOMMIT;\n" % (schema, csv)
            floor.append(wall(["sqlite3", db], tmp, input=script.encode()))
            os.remove(db)
        print("seeding (%d scores):" % rows)
        show("parlenza handicaps, no History.db yet", seed)
        show("sqlite3 .import of the same rows", floor)
        print("  ratio %.2f (goal at most 2)" % (median(seed) / median(floor)))

        # Start-up and handicaps with the history in step; the baseline in the
        # same folder, turn about, so that both read the same records file
        # from the page cache (the baseline leaves History.db alone).
        starts, lists, base_starts, base_lists = [], [], [], []
        for run in range(RUNS * 2):
            starts.append(cpu_of_start(BIN, seeded))
            if BASELINE:
                base_starts.append(cpu_of_start(BASELINE, seeded))
            if run < RUNS:
                lists.append(wall([BIN, "handicaps"], seeded))
                if BASELINE:
                    base_lists.append(wall([BASELINE, "handicaps"], seeded))
        print("with the history in step:")
        show("start-up CPU", starts)
        show("handicaps, wall", lists)
        if BASELINE:
            plain = os.path.join(tmp, "plain")
            os.mkdir(plain)
            shutil.copy(master, plain)
            show("baseline start-up CPU", base_starts)
            show("baseline handicaps, wall", base_lists)
            print("  start-up ratio %.2f (goal at most 1.3)" % (median(starts) / median(base_starts)))
            print("  handicaps ratio %.2f (goal at most 2)" % (median(lists) / median(base_lists)))

        # One score saved on the screens.
        saves = save_times(BIN, seeded, 10)
        print("one score saved on the screens (S to the next question):")
        show("with the history", saves)
        if BASELINE:
            base_saves = save_times(BASELINE, plain, 10)
            show("baseline (one sync)", base_saves)
            print("  ratio %.2f" % (median(saves) / median(base_saves)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""`parlenza playing` of a full club against `handicaps` of the same club.

    bench/playing_bench.py [BUILD_DIR] [RUNS]

32,767 golfers of twenty scores each (the club of history_bench.py), the
history seeded and in step, one tee set imported. The two commands are run
turn about in the same folder, so both read the same files from the page
cache; wall time of each, as a table and as CSV. Goal: `playing` within
1.5x of `handicaps`.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
BIN = os.path.join(BUILD, "parlenza")

sys.path.insert(0, HERE)
import history_bench  # noqa: E402  (the club: history_bench.club)

TEES = "course,tee,gender,par,rating,slope\r\nOld Course,White,M,72,71.1,129\r\nOld Course,White,F,72,74.0,133\r\n"


def wall(argv, cwd):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def show(label, values):
    print("  %-40s %9.2f ms  (runs: %s)" % (label, statistics.median(values), " ".join("%.1f" % v for v in values)))


def main():
    if not os.access(BIN, os.X_OK):
        sys.exit("no parlenza binary in %s (build first)" % BUILD)
    with tempfile.TemporaryDirectory(dir=BUILD) as work:
        history_bench.club(os.path.join(work, "Scores.Ran"))
        with open(os.path.join(work, "tees.csv"), "w", newline="") as f:
            f.write(TEES)
        # Seeds the history, so that every timed run finds it in step.
        subprocess.run([BIN, "handicaps"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        subprocess.run([BIN, "tees", "import", "tees.csv"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        pairs = [
            ("table", [BIN, "handicaps"], [BIN, "playing", "--tee", "White"]),
            ("CSV", [BIN, "handicaps", "--csv"], [BIN, "playing", "--tee", "White", "--csv"]),
        ]
        print("playing and handicaps of %d golfers, 20 scores each (median of %d runs)" % (history_bench.RECORDS, RUNS))
        for name, handicaps, playing in pairs:
            wall(handicaps, work)
            wall(playing, work)
            base, ours = [], []
            for _ in range(RUNS):
                base.append(wall(handicaps, work))
                ours.append(wall(playing, work))
            print("%s:" % name)
            show("handicaps", base)
            show("playing --tee White", ours)
            print("  ratio %.2f (goal at most 1.5)" % (statistics.median(ours) / statistics.median(base)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""`parlenza publish` of a large club against `parlenza export` of the same.

    bench/publish_bench.py [BUILD_DIR] [RUNS]

The club of bench/history_bench.py: 32,767 golfers of twenty scores each
(655,340 scores in History.db once seeded), with two tee sets for men. Wall
times, median of RUNS (default 3):

  - `export -o FILE`, the yardstick (goal: publish at most 3x it);
  - `publish DIR` into a new DIR, and again over the site it wrote (the
    old site swapped out and removed); both again pinned to two cores
    (taskset), as a small machine runs them;
  - what the parts of that work cost done by other means, on the same
    disk: the history's 655,340 rows read (and written as CSV) by `history
    export`, the site's files made by `cp -a` of a published site and
    synced (`sync -f`), a copy of it removed by `rm -rf`, and the site's
    bytes written as one file and synced (what the disk takes for them,
    with no file made). Making and removing 32,768 files is most of it,
    where export writes one; removing a file that held data waits, on a
    disk mounted with `discard`, for its blocks to be discarded.

The folders are made beside the build (on its disk, so syncs and removals
cost what they cost there), never in a memory file system.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
BIN = os.path.join(BUILD, "parlenza")
GOAL = 3.0

# history_bench reads its own arguments when imported: give it only the build.
_argv, sys.argv = sys.argv, sys.argv[:2]
sys.path.insert(0, HERE)
from history_bench import RECORDS, club  # noqa: E402
sys.argv = _argv

TEES = "course,tee,gender,par,rating,slope\r\nOld Course,White,M,72,71.1,129\r\nOld Course,Yellow,M,72,69.5,121\r\n"


def wall(argv, cwd):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def show(label, values):
    print("  %-46s %9.1f ms  (runs: %s)" % (label, statistics.median(values), " ".join("%.0f" % v for v in values)))
    return statistics.median(values)


def main():
    if not os.access(BIN, os.X_OK):
        sys.exit("no parlenza binary in %s (build first)" % BUILD)
    with tempfile.TemporaryDirectory(dir=BUILD) as tmp:
        work = os.path.join(tmp, "club")
        os.mkdir(work)
        club(os.path.join(work, "Scores.Ran"))
        with open(os.path.join(tmp, "tees.csv"), "w") as f:
            f.write(TEES)
        # The first command seeds the history; the tee sets go in with it.
        subprocess.run([BIN, "tees", "import", os.path.join(tmp, "tees.csv")], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([BIN, "handicaps"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        print("publish of %d golfers, 20 scores each, against export (median of %d runs)" % (RECORDS, RUNS))

        exports, histories, fresh, again, copies, removals = [], [], [], [], [], []
        fresh2, again2, bytes_ = [], [], []
        pinned = ["taskset", "-c", ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])]
        csv = os.path.join(tmp, "club.csv")
        site = os.path.join(tmp, "site")
        for run in range(RUNS):
            exports.append(wall([BIN, "export", "-o", csv], work))
            histories.append(wall([BIN, "history", "export", "-o", os.path.join(tmp, "history.csv")], work))
            if os.path.exists(site):
                shutil.rmtree(site)
            subprocess.run(["sync"], check=True)
            fresh.append(wall([BIN, "publish", site], work))
            again.append(wall([BIN, "publish", site], work))
            shutil.rmtree(site)
            subprocess.run(["sync"], check=True)
            fresh2.append(wall(pinned + [BIN, "publish", site], work))
            again2.append(wall(pinned + [BIN, "publish", site], work))
            copy = os.path.join(tmp, "copy")
            start = time.perf_counter()
            subprocess.run(["cp", "-a", site, copy], check=True)
            subprocess.run(["sync", "-f", copy], check=True)
            copies.append((time.perf_counter() - start) * 1000)
            removals.append(wall(["rm", "-rf", copy], tmp))
            size = sum(os.path.getsize(os.path.join(folder, name))
                       for folder, _, names in os.walk(site) for name in names)
            blob = os.path.join(tmp, "bytes")
            start = time.perf_counter()
            with open(blob, "wb") as f:
                chunk = b"x" * (1 << 20)
                for _ in range(size >> 20):
                    f.write(chunk)
                f.write(b"x" * (size & ((1 << 20) - 1)))
                f.flush()
                os.fsync(f.fileno())
            bytes_.append((time.perf_counter() - start) * 1000)
            os.remove(blob)
        pages = sum(len(names) for _, _, names in os.walk(os.path.join(site, "golfers")))
        print("the site: %d golfers' pages, %.1f MB in all, index.html %.1f MB" %
              (pages, size / 1e6, os.path.getsize(os.path.join(site, "index.html")) / 1e6))

        base = show("export -o FILE", exports)
        first = show("publish DIR, a new DIR", fresh)
        replaced = show("publish DIR, replacing the site there", again)
        print("  ratio to export: %.1f (new DIR), %.1f (replacing); goal at most %.0f" %
              (first / base, replaced / base, GOAL))
        show("publish DIR, a new DIR, on 2 cores", fresh2)
        show("publish DIR, replacing, on 2 cores", again2)
        print("the parts of the work done by other means, on this disk:")
        rows = show("history export -o FILE (the rows, as CSV)", histories)
        made = show("cp -a of the site, then sync -f", copies)
        gone = show("rm -rf of a copy of the site", removals)
        blob = show("the site's bytes as one file, synced", bytes_)
        print("  the bytes alone: %.1fx export" % (blob / base))
        print("  rows + files: %.0f ms (%.1fx export), publish into a new DIR takes %.2f of it;" %
              (rows + made, (rows + made) / base, first / (rows + made)))
        print("  rows + files + removal: %.0f ms (%.1fx export), publish replacing a site takes %.2f of it" %
              (rows + made + gone, (rows + made + gone) / base, replaced / (rows + made + gone)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Bytes written to the terminal by one PgDn in the browse record view, against
a full repaint of the same screen, measured in the same run.

Runs the real program on a pseudo-terminal of 80x25 over a fixture file of
golfers with twenty scores each, opens the record view, then alternates: one
PgDn (bytes until the output is quiet), one full repaint of the screen now on
view (SIGWINCH makes the program redraw everything from a cleared terminal).
Each key is sent just after a clock tick, so the tick's bytes stay out of the
figure.

usage: bench/pgdn_bytes.py [path/to/parlenza] [rounds]
       (default: $PARLENZA_BIN, else build/parlenza)
"""
import os
import shutil
import signal
import statistics
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import PtyProgram  # noqa: E402

TERM = os.environ.get("BENCH_TERM", "xterm-256color")


def golfer(i):
    key = ("GOLFER%02d" % i).encode()
    last = ("Lastname%02d" % i).encode()
    first = ("First%02d" % i).encode()
    rec = struct.pack("<20s8s10s15s3sfc", key.ljust(20), b"01-02-24", first.ljust(10),
                      last.ljust(15), b" 20", 10.0 + i * 0.7, b" ")
    for k in range(1, 21):
        # Every value differs from golfer to golfer, as real cards do.
        rec += struct.pack("<hhff", 600 + 7 * i + k, 70 + (i * 3 + k * 5) % 30,
                           68.0 + ((i + k) % 9) * 0.5, 110.0 + (i * 7 + k) % 30)
    assert len(rec) == 301
    return rec


def after_tick(p):
    """Returns right after the clock's once-a-second write, so the next key
    has most of a second to itself."""
    p.wait_quiet(0.05)
    p.next_burst(gap=0.02, timeout=2)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("PARLENZA_BIN", "build/parlenza")
    binary = os.path.abspath(binary)
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    workdir = tempfile.mkdtemp(prefix="parlenza-pgdn-")
    with open(os.path.join(workdir, "Scores.Ran"), "wb") as f:
        for i in range(1, 13):
            f.write(golfer(i))

    pgdn, repaint = [], []
    with PtyProgram([binary], cwd=workdir, term=TERM) as p:
        p.wait_text("continue...")
        for keys in (" ", "2", "\r", "g\r"):  # welcome, menu, opening, search
            p.send(keys)
            p.wait_quiet(0.3)
        p.wait_text("Record Number:")

        for n in range(rounds):
            after_tick(p)
            m = p.mark()
            p.key("PgDn")
            p.wait_quiet(0.2)
            pgdn.append(len(p.since(m)))

            # SIGWINCH: the program redraws the whole screen from a cleared
            # terminal.
            after_tick(p)
            m = p.mark()
            os.kill(p.pid, signal.SIGWINCH)
            p.wait_quiet(0.2)
            full = p.since(m)
            repaint.append(len(full))
            # The repaint shows the golfer the PgDn moved to.
            shown = b"GOLFER%02d" % ((n + 1) % 12 + 1)
            if shown not in full or b"Record Number:" not in full:
                sys.exit("not on the record view of %s: %r" % (shown.decode(), full[:200]))

    shutil.rmtree(workdir, ignore_errors=True)
    med_p, med_f = statistics.median(pgdn), statistics.median(repaint)
    print("TERM=%s, %d rounds" % (TERM, rounds))
    print("PgDn bytes:          %s (median %d)" % (pgdn, med_p))
    print("full repaint bytes:  %s (median %d)" % (repaint, med_f))
    print("PgDn / full repaint: %.1f%% (goal at most 50%%)" % (100.0 * med_p / med_f))


if __name__ == "__main__":
    main()

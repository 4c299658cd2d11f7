#!/usr/bin/env python3
"""Bytes written to the terminal: one tick of the clock at the main menu, and
redrawing a screen that has not changed.

    bench/output_bench.py [BUILD_DIR]

Goals: at most 16 bytes a tick; 0 bytes for an unchanged screen.
"""
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ptydrive import PtyProgram  # noqa: E402

ROOT = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
BIN = os.path.join(BUILD, "parlenza")
TICKS = 6


def clock_ticks(work):
    with PtyProgram([BIN], cwd=work) as p:
        p.wait_text("continue...")
        p.send(" ")
        p.wait_text("P A R L E N Z A")
        p.wait_quiet(0.2)
        bursts = [p.next_burst(timeout=3) for _ in range(TICKS)]
        # A key that is no choice: the message, then the menu redrawn in full.
        p.next_burst(timeout=3)          # right after a tick: a second to work in
        m = p.mark()
        p.send("X")
        p.wait_quiet(0.2)
        message = p.since(m)
        m = p.mark()
        p.send("1")
        p.wait_quiet(0.2)
        dismissed = p.since(m)
    return bursts, message, dismissed


def probe_steps(work):
    probe = os.path.join(work, "redraw_probe")
    subprocess.run(
        ["g++", "-std=c++20", "-O2", "-I", ROOT, os.path.join(HERE, "probe", "redraw_probe.cpp"),
         os.path.join(ROOT, "console", "platform_curses.cpp"),
         os.path.join(BUILD, "libparlenza_core.a"), "-lncursesw", "-o", probe],
        check=True)
    steps = []
    with PtyProgram([probe], cwd=work) as p:
        p.wait_quiet(0.3)
        steps.append(p.since(0))
        for _ in range(3):
            m = p.mark()
            p.send("a")
            p.wait_quiet(0.3)
            steps.append(p.since(m))
    return steps


def main():
    if not os.access(BIN, os.X_OK):
        sys.exit("no parlenza binary in %s (build first)" % BUILD)
    with tempfile.TemporaryDirectory() as work:
        bursts, message, dismissed = clock_ticks(work)
        steps = probe_steps(work)
    sizes = [len(b) for b in bursts]
    print("clock tick at the main menu (goal: at most 16 bytes)")
    for b in bursts:
        print("  %3d bytes  %r" % (len(b), b))
    print("  largest %d, median %g" % (max(sizes), statistics.median(sizes)))
    print("wrong-number message: %d bytes; the menu redrawn after it: %d bytes %r"
          % (len(message), len(dismissed), dismissed))
    print("  (the least a redraw can send here is the blanking of the message row)")
    names = ["first full draw", "shown again, nothing changed (goal 0)",
             "cleared and drawn the same again (goal 0)", "one clock second"]
    print("the screen model drawn in steps on the terminal (bench/probe/redraw_probe.cpp)")
    for name, data in zip(names, steps):
        print("  %-45s %5d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()

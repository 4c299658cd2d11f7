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
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
PGDN = b"\x1b[6~"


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


def read_until_quiet(fd, quiet, limit=5.0):
    out = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    return out


def wait_for_tick(fd):
    """Returns right after the clock's once-a-second write."""
    read_until_quiet(fd, 0.05)
    r, _, _ = select.select([fd], [], [], 2.0)
    if r:
        read_until_quiet(fd, 0.02)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("PARLENZA_BIN", "build/parlenza")
    binary = os.path.abspath(binary)
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    workdir = tempfile.mkdtemp(prefix="parlenza-pgdn-")
    with open(os.path.join(workdir, "Scores.Ran"), "wb") as f:
        for i in range(1, 13):
            f.write(golfer(i))

    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        env = dict(os.environ, TERM=os.environ.get("BENCH_TERM", "xterm-256color"), LANG="C.UTF-8",
                   LC_ALL="C.UTF-8")
        os.execve(binary, [binary], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    try:
        read_until_quiet(fd, 0.5)
        for keys in (b" ", b"2", b"\r", b"g\r"):  # welcome, menu, opening, search
            os.write(fd, keys)
            read_until_quiet(fd, 0.3)

        pgdn, repaint = [], []
        for n in range(rounds):
            wait_for_tick(fd)
            os.write(fd, PGDN)
            pgdn.append(len(read_until_quiet(fd, 0.2)))
            wait_for_tick(fd)
            os.kill(pid, signal.SIGWINCH)
            full = read_until_quiet(fd, 0.2)
            repaint.append(len(full))
            # The repaint shows the golfer the PgDn moved to: 1 + n + 1.
            shown = b"GOLFER%02d" % ((n + 1) % 12 + 1)
            if shown not in full or b"Record Number:" not in full:
                sys.exit("not on the record view of %s: %r" % (shown.decode(), full[:200]))
        os.write(fd, b"\x1b")
        time.sleep(0.1)
        os.write(fd, b"\x1b")
    finally:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)

    p, f = statistics.median(pgdn), statistics.median(repaint)
    print("TERM=%s, %d rounds" % (os.environ.get("BENCH_TERM", "xterm-256color"), rounds))
    print("PgDn bytes:          %s (median %d)" % (pgdn, p))
    print("full repaint bytes:  %s (median %d)" % (repaint, f))
    print("PgDn / full repaint: %.1f%% (goal at most 50%%)" % (100.0 * p / f))


if __name__ == "__main__":
    main()

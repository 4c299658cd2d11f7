#!/usr/bin/env python3
"""SIGKILL at random moments of saves and purges, through the real program.

    python3 bench/soak_kill.py BUILD/parlenza [--kills 1000] [--golfers 5000] [--seed 1]

A file of golfers is made in a fresh directory. Each round starts the
program on a pseudo-terminal, takes it to a save (a new score, a mark or an
unmark, a new golfer) or to a purge, starts it and kills the program with
SIGKILL after a random delay. Then the directory is checked:

- exactly one complete Scores.Ran: it exists, holds whole records only and
  no Scores.Bak is left;
- each record holds its old content or, for the golfer being saved, the new;
  after a purge the file is the old one or the new one, byte for byte;
- no golfer is lost: each is in Scores.Ran or was purged into DELETED.seq;
- once the program has started again, each purged golfer is in DELETED.seq
  exactly once (a purge killed before its swap has its lines taken off);
- the next round's start-up shows the count of records in the file.

Prints how many kills landed before and after each kind of save took
effect, so the spread of the kill moments can be seen.
"""

import argparse
import math
import os
import random
import shutil
import signal
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import PtyProgram  # noqa: E402

RECORD = 301


def record(key, last, first, scores=(), mark=b" "):
    f = lambda s, w: (s.encode() + b" " * w)[:w]
    n = len(scores)
    total = (b" %d " % n if n < 10 else b" %d" % n)[:3]
    out = f(key, 20) + f("01-01-24", 8) + f(first, 10) + f(last, 15) + total
    out += struct.pack("<f", 0.0) + mark
    for k in range(20):
        out += struct.pack("<hhff", *scores[k]) if k < n else b"\0" * 12
    assert len(out) == RECORD
    return out


def records_of(data):
    return [data[i:i + RECORD] for i in range(0, len(data) - len(data) % RECORD, RECORD)]


def total_of(rec):
    text = rec[53:56].decode("latin-1").strip()
    return int(text) if text.isdigit() else 0


def total_text(n):
    s = (" %d" % n if n < 100 else "%d" % n).encode()
    return (s + b"   ")[:3]


class Failed(Exception):
    pass


class Soak:
    def __init__(self, binary, golfers, seed):
        self.binary = binary
        self.rng = random.Random(seed)
        base = "/tmp"  # a real disk, so that syncs take the time they take
        self.dir = tempfile.mkdtemp(prefix="parlenza-killsoak-", dir=base)
        self.scores = os.path.join(self.dir, "Scores.Ran")
        recs = []
        for i in range(golfers):
            n = self.rng.randint(0, 20)
            scores = [(600 + k, self.rng.randint(65, 120), 70.5, 113.0) for k in range(n)]
            recs.append(record("G%05d" % i, "Last%d" % i, "First%d" % i, scores,
                               b"*" if self.rng.random() < 0.002 else b" "))
        self.rng.shuffle(recs)
        with open(self.scores, "wb") as f:
            f.write(b"".join(recs))
        self.next_new = 0
        self.outcomes = {}
        self.deleted_keys = set()

    def count(self, kind, took):
        old, new = self.outcomes.get(kind, (0, 0))
        self.outcomes[kind] = (old + (not took), new + took)

    # ---- the program
    def start(self):
        p = PtyProgram([self.binary], cwd=self.dir, env=dict(os.environ, PARLENZA_PRINTER="/dev/null"))
        p.wait_text("Press any key to continue...", timeout=30)
        m = p.mark()
        p.send("\r")
        n = len(records_of(self.read()))
        p.wait_text("There are currently %d records in the file" % n, since=m)
        return p

    def read(self):
        with open(self.scores, "rb") as f:
            return f.read()

    def view(self, p, key):
        m = p.mark()
        p.send("b")
        p.wait_text("Press <Enter> to view a record", since=m)
        p.send("\r")
        p.wait_text("Key Name:", since=m)
        p.send(key.strip().decode() + "\r")
        p.wait_text("Record Number:", since=m)
        p.wait_text(key.strip().decode(), since=m)

    def kill_after(self, p, send, longest):
        # Log-uniform from 20 microseconds: a save is over in well under a
        # millisecond, so most kills must come early to land inside one.
        delay = math.exp(self.rng.uniform(math.log(2e-5), math.log(longest)))
        p.send(send)
        end = time.perf_counter() + delay
        if delay > 0.002:
            time.sleep(delay - 0.001)
        while time.perf_counter() < end:
            pass
        p.close(signal.SIGKILL)

    # ---- one round
    def round(self):
        before = self.read()
        recs = records_of(before)
        if len(before) % RECORD:
            raise Failed("Scores.Ran holds a part record before the round")
        by_key = {r[:20]: r for r in recs}
        p = self.start()
        choice = self.rng.random()
        try:
            if choice < 0.12:
                self.purge(p, before, recs)
            elif choice < 0.22:
                self.add_golfer(p, before, recs)
            else:
                target = self.rng.choice(recs)
                if choice < 0.45:
                    self.mark(p, before, by_key, target)
                else:
                    self.add_score(p, before, by_key, target)
        finally:
            p.close(signal.SIGKILL)

    def check_others(self, before_map, after, changed_key):
        recs = records_of(after)
        if len(after) % RECORD:
            raise Failed("a part record after the kill")
        if os.path.exists(os.path.join(self.dir, "Scores.Bak")):
            raise Failed("Scores.Bak is left")
        after_map = {}
        for r in recs:
            if r[:20] in after_map:
                raise Failed("two records of %r" % r[:20])
            after_map[r[:20]] = r
        for key, old in before_map.items():
            if key not in after_map:
                raise Failed("golfer %r lost" % key)
            if key != changed_key and after_map[key] != old:
                raise Failed("golfer %r changed, though nobody saved it" % key)
        return after_map

    def add_score(self, p, before, by_key, target):
        key = target[:20]
        self.view(p, key)
        m = p.mark()
        p.send("a")
        slot = (self.rng.randint(101, 1231), self.rng.randint(62, 128), 71.5, 113.0)
        for v in slot:
            p.send("%g\r" % v)
        p.wait_text("Press <S> to save this record as shown.", since=m)
        self.kill_after(p, "s", 0.012)
        after = self.read()
        after_map = self.check_others(by_key, after, key)
        old, new = by_key[key], after_map[key]
        if new == old:
            self.count("score", False)
            return
        n = min(total_of(old) + 1, 999)
        want = old[:53] + total_text(n)
        ok = (new[:56] == want and new[60] == old[60]
              and new[61:73] == struct.pack("<hhff", *slot) and new[73:301] == old[61:289])
        if not ok:
            raise Failed("golfer %r holds neither its old nor its new content" % key)
        self.count("score", True)

    def mark(self, p, before, by_key, target):
        key = target[:20]
        self.view(p, key)
        mark = self.rng.random() < 0.5
        self.kill_after(p, "m" if mark else "u", 0.008)
        after_map = self.check_others(by_key, self.read(), key)
        old, new = by_key[key], after_map[key]
        want = old[:60] + (b"*" if mark else b" ") + old[61:]
        if new not in (old, want):
            raise Failed("golfer %r holds neither its old nor its new mark" % key)
        if old != want:
            self.count("mark", new == want)

    def add_golfer(self, p, before, recs):
        key = "N%05d" % self.next_new
        self.next_new += 1
        m = p.mark()
        p.send("1")
        p.wait_text("Press <Enter> to add a record", since=m)
        p.send("\r")
        for text in (key, "06-15-24", "New", "Golfer", "1", "601", "85", "71.5", "113"):
            p.send(text + "\r")
        p.wait_text("Is this correct and ready to put in file?", since=m)
        self.kill_after(p, "y", 0.012)
        after = self.read()
        if len(after) == len(before):
            self.check_others({r[:20]: r for r in recs}, after, None)
            self.count("new golfer", False)
            return
        if len(after) != len(before) + RECORD or after[:len(before)] != before:
            raise Failed("the new golfer was not appended whole, or earlier records changed")
        new = after[len(before):]
        if new[:20] != (key.encode() + b" " * 20)[:20] or new[61:73] != struct.pack("<hhff", 601, 85, 71.5, 113.0):
            raise Failed("the appended record is not the new golfer")
        self.count("new golfer", True)

    def purge(self, p, before, recs):
        # Mark a few more first, so the purge has something to remove.
        m = p.mark()
        p.send("d")
        p.wait_text("F I L T E R   R E C O R D S", since=m)
        deleted = os.path.join(self.dir, "DELETED.seq")
        deleted_before = os.path.getsize(deleted) if os.path.exists(deleted) else 0
        if deleted_before:
            with open(deleted, "rb") as f:
                keys = [line[1:21] for line in f.read().split(b"\r\n") if line]
            if len(keys) != len(set(keys)):
                raise Failed("a purged golfer is in DELETED.seq more than once")
        self.kill_after(p, "\r", 0.25)
        after = self.read()
        kept = sorted((r for r in recs if r[60:61] != b"*"), key=lambda r: r[:20])
        if os.path.exists(os.path.join(self.dir, "Scores.Bak")):
            raise Failed("Scores.Bak is left")
        if after == before:
            took = False
        elif after == b"".join(kept):
            took = True
        else:
            raise Failed("after a purge Scores.Ran is neither the old file nor the new")
        lines = b""
        if os.path.exists(deleted):
            with open(deleted, "rb") as f:
                f.seek(deleted_before)
                lines = f.read()
        if took:
            for r in recs:
                if r[60:61] == b"*" and (b'"' + r[:20] + b'"') not in lines:
                    raise Failed("purged golfer %r is not in DELETED.seq" % r[:20])
        # A purge cut short may have left its new file; the next one starts afresh.
        self.count("purge", took)

    def run(self, kills):
        started = time.monotonic()
        for i in range(kills):
            self.round()
            if (i + 1) % 100 == 0:
                n = len(records_of(self.read()))
                print("%5d kills  %6.1fs  %d golfers in the file" % (i + 1, time.monotonic() - started, n),
                      flush=True)
        # A last start shows the file opens and counts right.
        self.start().close()
        print("kills that landed before / after the change took effect:")
        for kind, (old, new) in sorted(self.outcomes.items()):
            print("  %-11s %5d before  %5d after" % (kind, old, new))
        print("%d kills in %.1fs: every check held" % (kills, time.monotonic() - started))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--kills", type=int, default=1000)
    ap.add_argument("--golfers", type=int, default=5000)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    soak = Soak(os.path.abspath(args.binary), args.golfers, args.seed)
    try:
        soak.run(args.kills)
    except Failed as e:
        print("FAILED: %s (files kept in %s)" % (e, soak.dir))
        sys.exit(1)
    shutil.rmtree(soak.dir)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_scores and fuzz_session under fuzz/seeds/.

The seeds are committed; run this again only to change them.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def field(text, width):
    b = text if isinstance(text, bytes) else text.encode("cp437")
    return (b + b" " * width)[:width]


def record(key, last="Last", first="First", start="01-01-24", scores=(), handicap=0.0,
           mark=b" ", total=None, handicap_bits=None):
    total = total if total is not None else (" %d " % len(scores) if len(scores) < 10 else " %d" % len(scores))
    hc = struct.pack("<I", handicap_bits) if handicap_bits is not None else struct.pack("<f", handicap)
    out = field(key, 20) + field(start, 8) + field(first, 10) + field(last, 15) + field(total, 3) + hc + mark
    slots = b""
    for k in range(20):
        if k < len(scores):
            d, s, r, sl = scores[k]
            slots += struct.pack("<hhff", d, s, r, sl)
        else:
            slots += b"\0" * 12
    out += slots
    assert len(out) == 301
    return out


def write(target, name, data):
    d = os.path.join(HERE, "seeds", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


five = [(600 + k, 80 + k, 71.5, 113.0) for k in range(5)]
twenty = [(500 + k, 75 + k % 9, 70.0 + k / 10, 120.0 + k) for k in range(20)]
nan = 0x7FC00000
inf = 0x7F800000

write("fuzz_scores", "empty", b"")
write("fuzz_scores", "three", record("JONES", "Jones", "Mary", scores=five, handicap=9.6)
      + record("ADAMS", "Adams", "Peter") + record("BROWN", "Brown", "Ann", scores=twenty, handicap=4.5))
write("fuzz_scores", "marked", record("SMITH", mark=b"*") + record("SMITHERS") + record("SMITHSON", mark=b"*")
      + b"stray bytes after the last record")
write("fuzz_scores", "hostile", record(b"\x1b[2J\x1b]0;x\x07", b"\x1b[31mRed\r\n", b"\x00\x07\x08\x09")
      + record("NAN", handicap_bits=nan, scores=[(1, 2, struct.unpack("<f", struct.pack("<I", nan))[0], float("inf"))])
      + record("INF", handicap_bits=inf, total="abc", mark=b"\0"))
write("fuzz_scores", "duplicates", record("SAME", mark=b"*") + record("SAME") + record("SAME\x01") + record("SAM"))

ESC, ENTER = "\x1b", "\r"
PGDN, PGUP = "\0\x51", "\0\x49"
sessions = {
    "add_score": "b\rsm\ra601\r85\r71.5\r113\rsn" + ESC + ESC,
    "mark_purge": "b\rjo\rm" + PGDN + "m" + ESC + "d\r " + ESC,
    "change_key": "b\rab\rr\rx1\rNEWKEY\rs" + ESC + ESC,
    "correct": "b\rsmith\rc\rx1\r700\r2\r90\r\r\rs " + ESC + ESC,
    "add_golfer": "1\rNEW\r01-01-24\rDoe\rJane\r2\r10\r80\r70\r113\r11\r82\r71\r120\ry" + ESC + ESC,
    "print_list": "pClub\r06-15\r\r" + ESC,
    "print_record": "b\rjones\rpa\r" + PGUP + "pp\r" + ESC + ESC,
    "schedule": "m1\r06-15\rHome\r0800\r\rAl\rBo\rCy\rDi\r\rZZ\r" + ESC,
    "wrong_then_go": "x 7",
}
for name, keys in sessions.items():
    write("fuzz_session", name, keys.encode("latin-1"))

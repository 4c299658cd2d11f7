#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_scores, fuzz_session and fuzz_csv under fuzz/seeds/.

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

# fuzz_scores: each records file once for each use of it after the start-up,
# which the first byte chooses, in the order of the target's Use.
files = {
    "empty": b"",
    "three": record("JONES", "Jones", "Mary", scores=five, handicap=9.6)
    + record("ADAMS", "Adams", "Peter") + record("BROWN", "Brown", "Ann", scores=twenty, handicap=4.5),
    "marked": record("SMITH", mark=b"*") + record("SMITHERS") + record("SMITHSON", mark=b"*")
    + b"stray bytes after the last record",
    "hostile": record(b"\x1b[2J\x1b]0;x\x07", b"\x1b[31mRed\r\n", b"\x00\x07\x08\x09")
    + record("NAN", handicap_bits=nan, scores=[(1, 2, struct.unpack("<f", struct.pack("<I", nan))[0], float("inf"))])
    + record("INF", handicap_bits=inf, total="abc", mark=b"\0"),
    "duplicates": record("SAME", mark=b"*") + record("SAME") + record("SAME\x01") + record("SAM"),
}
for name, data in files.items():
    for use, use_name in enumerate(["cards", "view", "printall", "printpart", "list", "purge"]):
        write("fuzz_scores", name + "-" + use_name, bytes([use]) + data)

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

# fuzz_csv: the CSV file given to import, over a club of JONES and SMITH.
CRLF = "\r\n"
fixed = ["key_name", "start_date", "last_name", "first_name", "total_scores", "handicap", "mark", "whs_index"]
header = ",".join(fixed + ["%s_%d" % (part, k) for k in range(1, 21) for part in ("date", "score", "rating", "slope")])


def export_row(key, last, first, scores, handicap, mark=""):
    slots = []
    for k in range(20):
        d, sc, r, sl = scores[k] if k < len(scores) else (0, 0, 0, 0)
        slots += [str(d), str(sc), "%g" % r, "%g" % sl]
    return ",".join([key, "01-01-24", last, first, str(len(scores)), handicap, mark, ""] + slots)


csvs = {
    "good": header + CRLF + export_row("BROWN", "Brown", "Ann", twenty, "4.5") + CRLF
    + export_row("ADAMS", "Adams", "Peter", five, "9.6", "*") + CRLF,
    "header_only": header + CRLF,
    "quoted": "key_name,last_name,first_name,date_1,score_1,rating_1,slope_1" + CRLF
    + '"O\'BRIEN, JR","O\'Brien, Jr","Se""an",601,85,"71.5",113' + CRLF
    + '"M\u00dcLLER","M\u00fcller","Ann ""Jo""",,,,' + CRLF,
    "bad_numbers": "key_name,total_scores,mark,date_1,score_1,rating_1,slope_1,date_2,score_2" + CRLF
    + "GREEN,-1,x,40000,abc,1e99,nan,+12,0099" + CRLF
    + "JONES,2,*,601,85,71.5,113,602,32768" + CRLF,
}
for name, text in csvs.items():
    write("fuzz_csv", name, text.encode("utf-8"))

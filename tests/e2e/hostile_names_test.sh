#!/usr/bin/env bash
# A Scores.Ran whose names hold escape sequences and other control bytes:
# the terminal shows their code page 437 glyphs and is not disturbed (no
# clear, no colour, no title, no reset), and Printer.txt gets the same glyphs.
# A golfer with NaN and infinite numbers shows and prints.
source "$E2E_LIB"

e2e_case "control bytes in names show as glyphs; NaN and infinities as words"
python3 - "$E2E_WORK/Scores.Ran" <<'PY'
import struct, sys
def rec(key, start, first, last, handicap, slots=(), mark=b" "):
    f = lambda b, w: (b + b" " * w)[:w]
    out = f(key, 20) + f(start, 8) + f(first, 10) + f(last, 15) + b" %d " % len(slots)
    out += struct.pack("<f", handicap) + mark
    for k in range(20):
        out += struct.pack("<hhff", *slots[k]) if k < len(slots) else b"\0" * 12
    assert len(out) == 301
    return out
nan, inf = float("nan"), float("inf")
with open(sys.argv[1], "wb") as out:
    # Clear screen, set the title, ring the bell / red text, CR LF / reset,
    # backspace, tab, DEL.
    out.write(rec(b"\x1b[2J\x1b]0;pwn\x07", b"\x1bc", b"\x08\x09\x7fZ", b"\x1b[31mRed\r\n", 9.5,
                  [(601, 85, 71.5, 113.0)]))
    out.write(rec(b"ODD", b"01-01-24", b"Numbers", b"Odd", nan, [(1, 85, inf, nan), (2, 90, -inf, 113.0)]))
PY
cp "$E2E_WORK/Scores.Ran" "$E2E_TMP/fixture"
e2e_start
e2e_wait_for "Press any key to continue..."
title_before=$(_e2e_tmux display-message -p -t e2e '#{pane_title}')
e2e_keys Enter
e2e_wait_for "There are currently 2 records in the file"

# The hostile key name sorts first: "1" opens the record view on it.
e2e_type b
e2e_wait_for "Press <Enter> to view a record"
e2e_keys Enter
e2e_wait_for "Key Name: "
e2e_type 1
e2e_keys Enter
e2e_wait_for "Record Number: 1 of 2"
e2e_expect_cells 5 7 "(1) Key Name: ←[2J←]0;pwn•"
e2e_expect_cells 5 40 "(2) Start Date: ←c"
e2e_expect_cells 6 7 "(3) Last Name: ←[31mRed♪◙"
e2e_expect_cells 6 40 "(4) First Name: ◘○⌂Z"
# The frame and the rows around the names are where they belong: nothing
# was cleared, moved or scrolled.
e2e_expect_cells 1 1 "╔"
e2e_expect_cells 1 80 "╗"
e2e_expect_cells 5 80 "║"
e2e_expect_cells 6 80 "║"
e2e_expect_cells 20 1 "╚"
e2e_expect_cells 20 80 "╝"
e2e_expect_cells 10 2 "D 1: 601"
# No colour was switched on, and the title is the one from before.
if _e2e_tmux capture-pane -p -e -t e2e | grep -q $'\e\\[[0-9;]*3[1-7]m'; then
  e2e_fail "a colour reached the terminal"
fi
e2e_expect_eq "$(_e2e_tmux display-message -p -t e2e '#{pane_title}')" "$title_before" "pane title"

# Print it in full, then the golfer with the odd numbers.
e2e_type p
e2e_wait_for "Enter choice? "
e2e_type a
e2e_keys Enter
e2e_wait_for "Record Number: 1 of 2"
e2e_keys PageDown
e2e_wait_for "Record Number: 2 of 2"
e2e_expect_cells 7 40 "(6) Current handicap is:   NaN"
e2e_expect_cells 10 21 "C 1: Inf"
e2e_expect_cells 10 31 "R 1: NaN"
e2e_expect_cells 11 21 "C 2:-Inf"
e2e_type p
e2e_wait_for "Enter choice? "
e2e_type a
e2e_keys Enter
e2e_wait_for "Record Number: 2 of 2"
e2e_keys Escape
e2e_wait_for "There are currently 2 records in the file"

# The club list of both.
e2e_type p
e2e_wait_for "Input name of your golf group:"
e2e_type Club
e2e_keys Enter
e2e_wait_for "Enter Date to be put on list."
e2e_type 06-15-24
e2e_keys Enter
e2e_wait_for "Press <CR> to begin printing."
e2e_keys Enter
e2e_wait_for "There are currently 2 records in the file"
e2e_keys Escape
e2e_wait_exit
e2e_expect_status 0
e2e_expect_restored
cmp "$E2E_TMP/fixture" "$E2E_WORK/Scores.Ran" || e2e_fail "Scores.Ran changed"

paper="$E2E_WORK/Printer.txt"
grep -qF "(1)    Key Name: ←[2J←]0;pwn•" "$paper" || e2e_fail "the key name's glyphs are not on paper"
grep -qF "←[31mRed♪◙" "$paper" || e2e_fail "the last name's glyphs are not on paper"
grep -qF "NaN" "$paper" || e2e_fail "NaN is not on paper"
grep -qF -- "-Inf" "$paper" || e2e_fail "-Inf is not on paper"
# No control byte on paper but the CR LF that ends every line.
if LC_ALL=C tr -d '\r\n' <"$paper" | LC_ALL=C grep -q '[[:cntrl:]]'; then
  e2e_fail "a control byte reached Printer.txt"
fi
lines=$(LC_ALL=C grep -c $'\r$' "$paper")
e2e_expect_eq "$lines" "$(wc -l <"$paper")" "lines ended by CR LF"

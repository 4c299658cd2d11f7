#!/usr/bin/env bash
# The real terminal's drawing: every code page 437 byte reaches the screen as
# its glyph (control codes included, never as the control itself), in its own
# cell; the cursor shows where the model has it.
source "${E2E_LIB:?E2E_LIB names tests/e2e/lib.sh}"

root=$(cd "$(dirname "$E2E_LIB")/../.." && pwd)
build=$(dirname "$PARLENZA_BIN")
probe="$E2E_TMP/glyph_probe"
flags=()
# A sanitizer build's library needs the sanitizers' runtime.
nm "$build/libparlenza_core.a" 2>/dev/null | grep -q __asan_ && flags=(-fsanitize=address,undefined)
g++ -std=c++20 "${flags[@]}" -I"$root" "$root/tests/e2e/probes/glyph_probe.cpp" \
  "$root/console/platform_curses.cpp" "$build/libparlenza_core.a" -lncursesw -lsqlite3 -o "$probe" ||
  e2e_fail "the probe did not build"
PARLENZA_BIN=$probe

e2e_case "all 256 bytes as glyphs, each in its cell"
e2e_start
e2e_wait_for "ÇüéâäàåçêëèïîìÄÅ"
e2e_expect_row 1 ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !"#$%&'"'"'()*+,-./0123456789:;<=>?'
e2e_expect_row 2 '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂'
e2e_expect_row 3 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐'
e2e_expect_cells 4 1 '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■'$'\u00a0'
e2e_expect_row 5 ''
e2e_expect_cells 25 80 'Z'
flags() { _e2e_tmux display-message -p -t e2e '#{cursor_flag} #{cursor_x},#{cursor_y}' | cut -d' ' -f"$1"; }
test_flag_on() { [ "$(flags 1)" = 1 ]; }
e2e_expect_eq "$(flags 1)" 0 "cursor shown while hidden in the model"

e2e_keys x
_e2e_poll 5 test_flag_on
e2e_expect_eq "$(flags 1)" 1 "cursor shown"
e2e_expect_eq "$(flags 2)" "79,24" "cursor cell (0-based) for row 25, column 81"
e2e_keys x
e2e_wait_exit
e2e_expect_status 0
e2e_expect_restored

echo "PASS"

#!/usr/bin/env bash
# What a spreadsheet makes of the exports, through the real binary as a plain
# command: export --xlsx read back with openpyxl (texts as text cells,
# numbers as numbers, the header frozen), the CSV export opened in
# LibreOffice (a start date "=1+1" stays text), the workbook saved as CSV by
# LibreOffice and imported, and the CSV round trip byte for byte.
source "${E2E_LIB:?E2E_LIB names tests/e2e/lib.sh}"

BIN=$PARLENZA_BIN

# openpyxl is Debian's python3-openpyxl: the system's python3, which another
# python3 first on PATH may not see.
PY=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import openpyxl' 2>/dev/null; then PY=$candidate; break; fi
done
[ -n "$PY" ] || { echo "xlsx: openpyxl is needed: bash scripts/setup.sh test (Debian python3-openpyxl)" >&2; exit 1; }

# Runs the binary in the current directory; stdout, stderr and the status
# land in $E2E_RUN/out, err and $STATUS.
run() {
  "$BIN" "$@" >"$E2E_RUN/out" 2>"$E2E_RUN/err"
  STATUS=$?
}
err() { cat "$E2E_RUN/err"; }

# LibreOffice with a profile of its own, so that it runs beside any other.
soffice_convert() {
  local to=$1 from=$2 outdir=$3
  HOME="$E2E_TMP/lo-home" soffice -env:UserInstallation="file://$E2E_TMP/lo-profile" --headless \
    --infilter="CSV:44,34,76,1" --convert-to "$to" --outdir "$outdir" "$from" >"$E2E_RUN/soffice.log" 2>&1 ||
    e2e_fail "soffice --convert-to $to $from: $(cat "$E2E_RUN/soffice.log")"
}

# The club, made by importing a CSV: key names with leading zeros and a
# formula, start dates 0105 and "=1+1", names a spreadsheet would evaluate,
# ratings such as 72.3 (nan and inf, which import refuses, are put in the
# first golfer's newest slot afterwards). '' before = in a CSV is a text
# that begins with '=.
club_csv() {
  printf '%s\r\n' \
    'key_name,start_date,last_name,first_name,mark,date_1,score_1,rating_1,slope_1,date_2,score_2,rating_2,slope_2,date_3,score_3,rating_3,slope_3' \
    '0042,0105,Lee,Ann,,1231,90,71,113,0101,88,70.1,113.5,,,,' \
    '007,0105,=1+1,@SUM(A1),*,0315,85,72.3,114,0310,90,71.5,125,0301,87,69.8,131' \
    '=1+1,=1+1,-Minus,+Plus,,105,80,72.3,114,,,,,,,,' \
    "SMITH,01-12-24,\"Smith, Jr\",O'Neil,,1201,85,-1.5,113,,,,,,,,"
  if [ "${1:-}" = with-quotes ]; then printf "%s\r\n" "ZQUOTE,''@,''=x,''+y,,,,,,,,,,,,,"; fi
}

e2e_case "export --xlsx: texts as text cells, numbers as numbers, the header frozen"
cd "$E2E_WORK"
club_csv with-quotes >"$E2E_RUN/in.csv"
run import "$E2E_RUN/in.csv"
e2e_expect_eq "$STATUS" 0 "import of the club: $(err)"
# 0042 is record 1: its newest slot's rating at byte 65, its slope at 69.
python3 - Scores.Ran <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    f.seek(65)
    f.write(struct.pack("<ff", float("nan"), float("inf")))
PY
run export -o club.csv
e2e_expect_eq "$STATUS" 0 "export status: $(err)"
run export --xlsx -o club.xlsx
e2e_expect_eq "$STATUS" 0 "export --xlsx status: $(err)"
e2e_expect_eq "$(err)" "" "export --xlsx messages"
# Each cell against the CSV export: the same header and rows, a text column
# as text cells holding the text without its guard, every other field a
# number cell holding the double nearest the CSV's decimal, or a text.
"$PY" - club.csv club.xlsx >"$E2E_RUN/check.log" 2>&1 <<'EOF' || e2e_fail "the workbook: $(cat "$E2E_RUN/check.log")"
import csv, math, re, sys
import openpyxl

csv_name, xlsx_name = sys.argv[1:3]
with open(csv_name, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
sheet = openpyxl.load_workbook(xlsx_name).worksheets[0]
problems = []
def problem(text):
    problems.append(text)

if sheet.freeze_panes != "A2":
    problem(f"frozen at {sheet.freeze_panes}, not below the header")
cells = list(sheet.iter_rows())
if len(cells) != len(rows):
    problem(f"{len(cells)} rows, the CSV {len(rows)}")
header = rows[0]
texts = {"key_name", "start_date", "last_name", "first_name"}

def unguarded(text):
    # A single quote comes off a text that, past its quotes, begins a formula.
    return text[1:] if re.match(r"'+[=+\-@\t\r]", text) else text

for r, (row, line) in enumerate(zip(rows, cells)):
    values = {c.column - 1: c for c in line if c.value is not None}
    if max(values, default=-1) >= len(row):
        problem(f"row {r + 1}: cells past the CSV's {len(row)} fields")
    for c, field in enumerate(row):
        cell = values.get(c)
        where = f"row {r + 1} {header[c]}"
        if r == 0 or header[c] in texts:
            want = field if r == 0 else unguarded(field)
            if want == "":
                if cell is not None: problem(f"{where}: {cell.value!r} for an empty field")
            elif cell is None or cell.data_type != "s" or cell.value != want:
                problem(f"{where}: {None if cell is None else (cell.data_type, cell.value)!r}, not the text {want!r}")
            continue
        try:
            number = float(field)
        except ValueError:
            number = None
        if field == "":
            if cell is not None: problem(f"{where}: {cell.value!r} for an empty field")
        elif number is not None and math.isfinite(number):
            if cell is None or cell.data_type != "n" or isinstance(cell.value, str) or cell.value != number:
                problem(f"{where}: {None if cell is None else (cell.data_type, cell.value)!r}, not the number {field}")
        elif cell is None or cell.data_type != "s" or cell.value != field:
            problem(f"{where}: {None if cell is None else (cell.data_type, cell.value)!r}, not the text {field!r}")

# What the secretary sees, spelled out.
by_key = {line[0].value: {header[c.column - 1]: c for c in line if c.value is not None} for line in cells[1:]}
def expect(key, column, kind, value):
    cell = by_key.get(key, {}).get(column)
    got = None if cell is None else (cell.data_type, cell.value)
    if got != (kind, value):
        problem(f"{key} {column}: {got!r}, wanted {(kind, value)!r}")
expect("007", "key_name", "s", "007")
expect("0042", "key_name", "s", "0042")
expect("0042", "start_date", "s", "0105")
expect("=1+1", "key_name", "s", "=1+1")
expect("=1+1", "start_date", "s", "=1+1")
expect("007", "last_name", "s", "=1+1")
expect("007", "first_name", "s", "@SUM(A1)")
expect("ZQUOTE", "last_name", "s", "'=x")
expect("007", "rating_1", "n", 72.3)
expect("007", "date_1", "n", 315)
expect("0042", "rating_1", "s", "nan")
expect("0042", "slope_1", "s", "inf")
expect("0042", "slope_2", "n", 113.5)
expect("SMITH", "rating_1", "n", -1.5)
expect("007", "mark", "s", "*")
index = by_key.get("007", {}).get("whs_index")
if index is None or index.data_type != "n":
    problem(f"007 whs_index: not a number: {None if index is None else index.value!r}")
if problems:
    sys.exit("\n".join(problems))
EOF

e2e_case "the CSV round trip: export, import into an empty folder, byte for byte"
src="$E2E_RUN/src"
mkdir -p "$src" "$E2E_RUN/empty"
club_csv with-quotes >"$E2E_RUN/in.csv"
cd "$src"
run import "$E2E_RUN/in.csv"
e2e_expect_eq "$STATUS" 0 "import of the club: $(err)"
run export -o "$E2E_RUN/club.csv"
e2e_expect_eq "$STATUS" 0 "export status: $(err)"
grep -q "^\"'=1+1\",\"'=1+1\",\"'-Minus\",\"'+Plus\"," "$E2E_RUN/club.csv" ||
  e2e_fail "the guarded line: $(grep -a Minus "$E2E_RUN/club.csv")"
grep -q "^ZQUOTE,\"''@\",\"''=x\",\"''+y\"," "$E2E_RUN/club.csv" ||
  e2e_fail "the line of texts with quotes: $(grep -a ZQUOTE "$E2E_RUN/club.csv")"
cd "$E2E_RUN/empty"
run import "$E2E_RUN/club.csv"
e2e_expect_eq "$STATUS" 0 "import into the empty folder: $(err)"
cmp -s Scores.Ran "$src/Scores.Ran" || e2e_fail "the imported Scores.Ran differs from the exported one"

e2e_case "LibreOffice: a CSV start date =1+1 stays text, and the saved workbook imports"
if ! command -v soffice >/dev/null 2>&1; then
  echo "skipped: soffice is missing (Debian libreoffice-calc-nogui: bash scripts/setup.sh test)"
else
  cd "$E2E_WORK"
  # Texts that begin with a quote before a formula character are left out:
  # a spreadsheet takes that quote for its own, as the README says.
  club_csv >"$E2E_RUN/in.csv"
  run import "$E2E_RUN/in.csv"
  e2e_expect_eq "$STATUS" 0 "import of the club: $(err)"
  run export -o club.csv
  e2e_expect_eq "$STATUS" 0 "export status: $(err)"
  # The same line unguarded: LibreOffice does evaluate it, so the check below
  # is one that can fail.
  printf 'key_name,start_date\r\nPLAIN,=1+1\r\n' >plain.csv
  mkdir -p lo
  soffice_convert xlsx club.csv lo
  soffice_convert xlsx plain.csv lo
  "$PY" - lo/club.xlsx lo/plain.xlsx >"$E2E_RUN/check.log" 2>&1 <<'EOF' || e2e_fail "LibreOffice's reading: $(cat "$E2E_RUN/check.log")"
import sys
import openpyxl

club, plain = (openpyxl.load_workbook(name).worksheets[0] for name in sys.argv[1:3])
problems = []
if plain["B2"].data_type != "f":
    problems.append(f"the unguarded =1+1 was not taken as a formula: {plain['B2'].value!r}")
rows = {row[0].value: row for row in club.iter_rows(min_row=2)}
# The key name 007 is the number 7 there: the leading zeros a CSV loses.
for key, column, want in (("'=1+1", 0, "'=1+1"), ("'=1+1", 1, "'=1+1"), ("'=1+1", 2, "'-Minus"), (7, 2, "'=1+1"),
                          (7, 3, "'@SUM(A1)")):
    cell = rows.get(key, [None] * 4)[column]
    if cell is None or cell.data_type != "s" or cell.value != want:
        problems.append(f"{key} column {column + 1}: {None if cell is None else (cell.data_type, cell.value)!r}, not the text {want!r}")
if problems:
    sys.exit("\n".join(problems))
EOF
  # The README's way back: the workbook saved as CSV, imported into an empty
  # folder, gives the same records.
  run export --xlsx -o club.xlsx
  e2e_expect_eq "$STATUS" 0 "export --xlsx status: $(err)"
  mkdir -p saved empty
  soffice_convert "csv:Text - txt - csv (StarCalc):44,34,76,1" club.xlsx saved
  cd empty
  run import ../saved/club.csv
  e2e_expect_eq "$STATUS" 0 "import of LibreOffice's CSV: $(err)"
  cmp -s Scores.Ran ../Scores.Ran || e2e_fail "the records from LibreOffice's CSV differ: $(cmp ../Scores.Ran Scores.Ran)"
fi

echo "xlsx: all cases passed"

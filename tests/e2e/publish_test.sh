#!/usr/bin/env bash
# publish through the real binary: a club of 45 golfers with two and a half
# years of scores and tee sets; every page valid HTML5 by tidy, every link
# found; the site swapped into place while a reader keeps reading it; then
# the list and a golfer's page in headless Chromium at a phone's and a
# desktop's width (screenshots, the DOM, no console message), and the list
# printed to an A4 PDF holding every golfer's name. Chromium's cases are
# skipped, with the reason, when it is not installed or cannot start here.
source "${E2E_LIB:?E2E_LIB names tests/e2e/lib.sh}"

BIN=$PARLENZA_BIN
for tool in python3 tidy pdftotext pdfinfo; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "publish: $tool is needed (bash scripts/setup.sh test installs it)" >&2; exit 1; }
done

run() {
  "$BIN" "$@" >"$E2E_RUN/out" 2>"$E2E_RUN/err"
  STATUS=$?
}
err() { cat "$E2E_RUN/err"; }

e2e_case "a club with scores and tee sets is published"
CLUB=$E2E_WORK
cd "$CLUB"
# Names with letters of code page 437, an apostrophe and markup; scores every
# 20 to 40 days up to yesterday, so the chart has a line to draw.
python3 - <<'PY'
import datetime, random
rng = random.Random(7)
names = [("Smith", "John"), ("O'Neil", "Siobhan"), ("M\u00fcller", "J\u00f6rg"), ("Adams", "Al"),
         ("<script>x", "&amp; \"Q\""), ("Brown", "Bo"), ("Garc\u00eda", "Jos\u00e9"), ("Lee", "Kim"), ("Ng", "Mai")]
today = datetime.date.today()
golfers = ["key_name,last_name,first_name"]
scores = ["key_name,played_on,score,rating,slope,pcc"]
names_out = []
for n in range(45):
    last, first = names[n % len(names)]
    key = "%s%02d" % ("".join(c for c in last.upper() if c.isalnum() and c.isascii())[:10], n)
    golfers.append('"%s","%s","%s"' % (key, last.replace('"', '""'), first.replace('"', '""')))
    names_out.append("%s\t%s, %s" % (key, last, first))
    day = today - datetime.timedelta(days=900)
    level = rng.randint(78, 105)
    while True:
        day += datetime.timedelta(days=rng.randint(20, 40))
        if day >= today:
            break
        level += rng.choice([-1, 0, 1])
        scores.append("%s,%s,%d,71.5,%d,0" % (key, day.isoformat(), level + rng.randint(-3, 5), rng.choice([113, 124, 131])))
open("golfers.csv", "w").write("\r\n".join(golfers) + "\r\n")
open("scores.csv", "w").write("\r\n".join(scores) + "\r\n")
open("names.txt", "w").write("\n".join(names_out) + "\n")
PY
run import golfers.csv
e2e_expect_eq "$STATUS" 0 "import: $(err)"
run history import scores.csv
e2e_expect_eq "$STATUS" 0 "history import: $(err)"
printf 'course,tee,gender,par,rating,slope\r\nOld Course,White,M,72,71.1,129\r\nOld Course,Red,F,72,73.0,130\r\nOld Course,Yellow,M,72,69.5,121\r\n' >tees.csv
run tees import tees.csv
e2e_expect_eq "$STATUS" 0 "tees import: $(err)"
before=$(md5sum Scores.Ran)
run publish "$E2E_RUN/site" --club "Royal <Test> & Country Club"
e2e_expect_eq "$STATUS" 0 "publish: $(err)"
e2e_expect_eq "$(cat "$E2E_RUN/out")" "Published 45 golfers to $E2E_RUN/site." "publish summary"
e2e_expect_eq "$(md5sum Scores.Ran)" "$before" "Scores.Ran after publish"
SITE=$E2E_RUN/site
e2e_expect_eq "$(find "$SITE/golfers" -name '*.html' | wc -l)" 45 "golfers' pages"

e2e_case "every page is valid HTML5 (tidy) and every link is found"
for page in "$SITE/index.html" "$SITE"/golfers/*/*.html; do
  report=$(tidy -q -e "$page" 2>&1)
  status=$?
  [ $status -eq 0 ] && [ -z "$report" ] || e2e_fail "tidy on ${page#"$SITE"/} (status $status): $report"
done
python3 - "$SITE" <<'PY' || e2e_fail "links"
import os, re, sys
site = sys.argv[1]
bad = []
for folder, _, files in os.walk(site):
    for name in files:
        if not name.endswith(".html"):
            continue
        text = open(os.path.join(folder, name), encoding="utf-8").read()
        for link in re.findall(r'(?:href|src)="([^"]*)"', text):
            if not os.path.isfile(os.path.normpath(os.path.join(folder, link))):
                bad.append("%s: %s" % (name, link))
if bad:
    sys.exit("links not found: " + "; ".join(bad[:5]))
PY

e2e_case "a reader never finds half a site while it is published again"
cd "$CLUB"
python3 - "$SITE" "$E2E_RUN/reader.log" <<'PY' &
import os, sys, time
site, log = sys.argv[1], sys.argv[2]
end = time.time() + 3
reads = problems = 0
names = sorted(os.path.relpath(os.path.join(folder, name), os.path.join(site, "golfers"))
               for folder, _, files in os.walk(os.path.join(site, "golfers")) for name in files)
while time.time() < end:
    for path in ("index.html", "style.css", "golfers/" + names[reads % len(names)]):
        try:
            with open(os.path.join(site, path), "rb") as f:
                text = f.read()
            if path.endswith(".html") and not text.endswith(b"</html>\n"):
                problems += 1
        except OSError:
            problems += 1
        reads += 1
open(log, "w").write("%d %d\n" % (reads, problems))
PY
reader=$!
published=0
while kill -0 $reader 2>/dev/null; do
  run publish "$SITE"
  e2e_expect_eq "$STATUS" 0 "publish while read: $(err)"
  published=$((published + 1))
done
wait $reader
[ $published -ge 3 ] || e2e_fail "only $published publishes while the reader read"
read -r reads problems <"$E2E_RUN/reader.log"
echo "    $reads reads during $published publishes"
e2e_expect_eq "$problems" 0 "reads that found a page missing or cut short (of $reads)"
leftover=$(find "$E2E_RUN" -maxdepth 1 -name 'site.*')
e2e_expect_eq "$leftover" "" "folders left beside the site"

# ---- Chromium ----

CHROMIUM=""
for name in chromium chromium-browser google-chrome; do
  CHROMIUM=$(command -v "$name") && break
done
skip_browser=""
[ -n "$CHROMIUM" ] || skip_browser="no chromium on PATH (bash scripts/setup.sh test installs it)"
BROWSER_FLAGS=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars)
# Chromium's sandbox cannot start as root.
[ "$(id -u)" = 0 ] && BROWSER_FLAGS+=(--no-sandbox)

# browser LOG ARGS...: one run with a fresh profile, its messages in LOG.
browser() {
  local log=$1; shift
  local profile
  profile=$(mktemp -d "$E2E_TMP/profile.XXXXXX")
  timeout 90 "$CHROMIUM" "${BROWSER_FLAGS[@]}" --user-data-dir="$profile" --enable-logging=stderr --v=0 "$@" 2>"$log"
  local status=$?
  rm -rf "$profile"
  return $status
}

# The width and height a PNG says it has.
png_size() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read(24)
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG")
print("%dx%d" % struct.unpack(">II", data[16:24]))
PY
}

INDEX_URL="file://$SITE/index.html"
GOLFER_URL="file://$(find "$SITE/golfers" -name SMITH00.html)"

if [ -z "$skip_browser" ]; then
  # Can it start at all? A control page with a script error also shows that
  # the console check below can see one.
  printf '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>c</title></head><body><p>c</p><script>nosuch();</script></body></html>' >"$E2E_TMP/control.html"
  if ! browser "$E2E_TMP/control.log" --dump-dom "file://$E2E_TMP/control.html" >"$E2E_TMP/control.dom" ||
      ! grep -q '<p>c</p>' "$E2E_TMP/control.dom"; then
    skip_browser="chromium cannot start here: $(grep -v -e dbus -e '^\s*$' "$E2E_TMP/control.log" | tail -n 3)"
  elif ! grep -q 'Uncaught' "$E2E_TMP/control.log"; then
    e2e_fail "chromium's log does not show a script error of a control page: the console check would see nothing"
  fi
fi

if [ -n "$skip_browser" ]; then
  echo "SKIP: the browser cases: $skip_browser"
else
  e2e_case "the list and a golfer's page in Chromium: DOM, no console message"
  for url in "$INDEX_URL" "$GOLFER_URL"; do
    browser "$E2E_RUN/dom.log" --dump-dom "$url" >"$E2E_RUN/dom.html" || e2e_fail "chromium --dump-dom $url failed"
    grep -E ':CONSOLE|Uncaught' "$E2E_RUN/dom.log" && e2e_fail "console messages for $url"
    grep -q '<table class="' "$E2E_RUN/dom.html" || e2e_fail "no table in the DOM of $url"
  done
  browser "$E2E_RUN/dom.log" --dump-dom "$INDEX_URL" >"$E2E_RUN/dom.html"
  e2e_expect_eq "$(grep -c '<th scope="row">' "$E2E_RUN/dom.html")" 45 "rows of the list in the DOM"
  grep -q '&lt;script&gt;x' "$E2E_RUN/dom.html" || e2e_fail "the name with markup is not text in the DOM"
  browser "$E2E_RUN/dom.log" --dump-dom "$GOLFER_URL" >"$E2E_RUN/dom.html"
  grep -q '<svg class="chart"[^>]*role="img" aria-label="Handicap Index from ' "$E2E_RUN/dom.html" ||
    e2e_fail "no chart with its label in the golfer's page: $(grep -m1 '<svg' "$E2E_RUN/dom.html")"
  grep -q '<path fill="none"' "$E2E_RUN/dom.html" || e2e_fail "the chart draws no line"

  e2e_case "screenshots at a phone's and a desktop's width"
  for size in 390,844 1280,900; do
    for page in index golfer; do
      url=$INDEX_URL
      [ $page = golfer ] && url=$GOLFER_URL
      shot="$E2E_RUN/$page-${size/,/x}.png"
      browser "$E2E_RUN/shot.log" --window-size="$size" --screenshot="$shot" "$url" >/dev/null ||
        e2e_fail "no screenshot of $page at $size: $(tail -n 3 "$E2E_RUN/shot.log")"
      [ -s "$shot" ] || e2e_fail "empty screenshot of $page at $size"
      e2e_expect_eq "$(png_size "$shot")" "${size/,/x}" "size of the screenshot of $page"
      grep -E ':CONSOLE|Uncaught' "$E2E_RUN/shot.log" && e2e_fail "console messages for $page at $size"
    done
  done

  e2e_case "the list printed on A4 holds every golfer, the column heads on every sheet"
  browser "$E2E_RUN/pdf.log" --no-pdf-header-footer --print-to-pdf="$E2E_RUN/list.pdf" "$INDEX_URL" >/dev/null ||
    e2e_fail "print to PDF failed: $(tail -n 3 "$E2E_RUN/pdf.log")"
  pdftotext -layout "$E2E_RUN/list.pdf" "$E2E_RUN/list.txt" || e2e_fail "pdftotext"
  # Each golfer's row: the key name, on the line of the name.
  missing=0
  while IFS=$'\t' read -r key name; do
    grep -E -- "(^| )$key( |$)" "$E2E_RUN/list.txt" | grep -qF -- "$name" ||
      { echo "not in the PDF: $key $name" >&2; missing=$((missing + 1)); }
  done <"$CLUB/names.txt"
  e2e_expect_eq "$missing" 0 "golfers missing from the printed list"
  pages=$(pdfinfo "$E2E_RUN/list.pdf" | awk '/^Pages:/ { print $2 }')
  [ "$pages" -ge 2 ] || e2e_fail "the list fits $pages page: the repeated heads are not tested"
  pdfinfo "$E2E_RUN/list.pdf" | grep -q 'Page size:.* pts (A4)' ||
    e2e_fail "not A4: $(pdfinfo "$E2E_RUN/list.pdf" | grep 'Page size')"
  for page in $(seq 1 "$pages"); do
    pdftotext -f "$page" -l "$page" -layout "$E2E_RUN/list.pdf" - | grep -q 'Handicap Index' ||
      e2e_fail "no column heads on sheet $page"
  done
fi

echo "publish: all cases passed"

#!/usr/bin/env bash
# scripts/setup.sh with stand-ins for dpkg-query, apt-get, id and sudo: which
# packages it asks to install for each purpose, given the ones "present", and
# how it stops when it cannot install. Nothing real is installed or queried.
set -u
SETUP="${PARLENZA_SOURCE:?PARLENZA_SOURCE names the source tree}/scripts/setup.sh"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
failures=0

fail() { echo "FAIL: $case_name: $*"; failures=$((failures + 1)); }

# dpkg-query stand-in: answers from $TMP/present ("STATUS NAME" lines) for the
# names asked, as `dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n'` does.
mkdir "$TMP/bin" "$TMP/nosudo"
cat >"$TMP/bin/dpkg-query" <<'EOF'
#!/bin/bash
[ "$1" = -W ] || exit 2
shift 2
found=1
while read -r status name; do
  for asked in "$@"; do
    [ "${name%%:*}" = "$asked" ] && { printf '%s  %s\n' "$status" "$name"; found=0; }
  done
done <"$FAKE_DIR/present"
exit $found
EOF
# apt-get stand-in: notes each call with the frontend it was given.
cat >"$TMP/bin/apt-get" <<'EOF'
#!/bin/bash
echo "${DEBIAN_FRONTEND:-unset} $*" >>"$FAKE_DIR/apt.log"
case " $* " in *" install "*) [ -e "$FAKE_DIR/apt-fails" ] && exit 100 ;; esac
case " $* " in *" update "*) [ -e "$FAKE_DIR/update-fails" ] && exit 100 ;; esac
exit 0
EOF
# id stand-in for a user who is not root (only -u is asked).
cat >"$TMP/nosudo/id" <<'EOF'
#!/bin/bash
echo 1000
EOF
chmod +x "$TMP"/bin/* "$TMP"/nosudo/*

# run PURPOSE PRESENT... [-- VAR=VALUE...]: runs the script, output in $out,
# status in $status, apt-get calls in $TMP/apt.log.
run() {
  local purpose=$1; shift
  : >"$TMP/present"; : >"$TMP/apt.log"
  while [ $# -gt 0 ] && [ "$1" != -- ]; do echo "$1" >>"$TMP/present"; shift; done
  [ "${1:-}" = -- ] && shift
  out=$(env FAKE_DIR="$TMP" PARLENZA_DPKG_QUERY="$TMP/bin/dpkg-query" \
        PARLENZA_APT_GET="$TMP/bin/apt-get" "$@" "$BASH" "$SETUP" "$purpose" 2>&1 </dev/null)
  status=$?
}

# The install line apt-get was given, or "none".
installed() {
  local line
  line=$(grep -E '^[^ ]+ (-o [^ ]+ )*install -y -q ' "$TMP/apt.log") || { echo none; return; }
  echo "${line#* install -y -q }"
}

PROGRAM="ii g++|ii cmake|ii make|ii libncurses-dev|ii libsqlite3-dev|ii libxlsxwriter-dev"
TESTS="ii libgtest-dev|ii tmux|ii python3|ii sqlite3|ii python3-openpyxl|ii libreoffice-calc-nogui|ii dpkg-dev|ii file|ii chromium|ii tidy|ii poppler-utils"

# purpose | present packages ("|" between) | what it must install
cases=(
  "program|$PROGRAM|none"
  "program||g++ cmake make libncurses-dev libsqlite3-dev libxlsxwriter-dev"
  "program|ii g++|ii make|ii libsqlite3-dev|cmake libncurses-dev libxlsxwriter-dev"
  "test|$PROGRAM|libgtest-dev tmux python3 sqlite3 python3-openpyxl libreoffice-calc-nogui dpkg-dev file chromium tidy poppler-utils"
  "test|$PROGRAM|$TESTS|none"
  "test|$PROGRAM|rc libgtest-dev|ii tmux|ii python3|ii sqlite3|ii python3-openpyxl|ii libreoffice-calc-nogui|ii dpkg-dev|ii file|ii chromium|ii tidy|ii poppler-utils|libgtest-dev"
  "test|ii g++|ii cmake|ii make|ii libncurses-dev:amd64|ii libsqlite3-dev:amd64|ii libxlsxwriter-dev:amd64|ii libgtest-dev:amd64|ii tmux|ii sqlite3|ii python3-openpyxl|ii libreoffice-calc-nogui|un python3|ii dpkg-dev|ii file:amd64|ii chromium|ii tidy:amd64|rc poppler-utils|python3 poppler-utils"
  "ci|$PROGRAM|$TESTS|clang libclang-rt-dev lintian debootstrap"
  "ci|$PROGRAM|$TESTS|ii clang|ii libclang-rt-dev|ii lintian|ii debootstrap|none"
  "ci|$PROGRAM|$TESTS|ii clang|ii libclang-rt-dev|rc lintian|un debootstrap|lintian debootstrap"
  "ci||g++ cmake make libncurses-dev libsqlite3-dev libxlsxwriter-dev libgtest-dev tmux python3 sqlite3 python3-openpyxl libreoffice-calc-nogui dpkg-dev file chromium tidy poppler-utils clang libclang-rt-dev lintian debootstrap"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  purpose=${fields[0]}
  want=${fields[-1]}
  case_name="$purpose with [${entry#*|}]"
  run "$purpose" "${fields[@]:1:${#fields[@]}-2}"
  [ $status -eq 0 ] || fail "status $status: $out"
  got=$(installed)
  [ "$got" = "$want" ] || fail "installed '$got', wanted '$want'"
  if [ "$want" = none ]; then
    [ -s "$TMP/apt.log" ] && fail "apt-get was run: $(cat "$TMP/apt.log")"
    [ -z "$out" ] || fail "said something with nothing to install: $out"
  else
    [ "$(wc -l <"$TMP/apt.log")" = 2 ] || fail "not one update and one install: $(cat "$TMP/apt.log")"
    grep -Eq '^noninteractive (-o [^ ]+ )*update -q$' <(head -1 "$TMP/apt.log") ||
      fail "no noninteractive apt-get update first: $(cat "$TMP/apt.log")"
    grep -Eq '^noninteractive (-o [^ ]+ )*install ' <(tail -1 "$TMP/apt.log") || fail "install not noninteractive"
    for name in $want; do
      awk -v n="$name" '$1 == n && NF > 1 { found = 1 } END { exit !found }' <<<"$out" || fail "does not say why it installs $name: $out"
    done
  fi
done

case_name="not root, no sudo on PATH"
run test "ii g++" -- PATH="$TMP/nosudo"
[ $status -eq 1 ] || fail "status $status"
[ -s "$TMP/apt.log" ] && fail "apt-get was run"
grep -q "needs root, and sudo is not installed" <<<"$out" || fail "message: $out"
grep -q "apt-get install cmake make libncurses-dev libsqlite3-dev libxlsxwriter-dev libgtest-dev tmux python3 sqlite3 python3-openpyxl libreoffice-calc-nogui dpkg-dev file chromium tidy poppler-utils$" <<<"$out" || fail "no command to run: $out"

case_name="not root, sudo wants a password, no terminal"
cat >"$TMP/nosudo/sudo" <<'EOF'
#!/bin/bash
[ "$1" = -n ] && exit 1
echo "sudo was run: $*" >>"$FAKE_DIR/apt.log"
EOF
chmod +x "$TMP/nosudo/sudo"
run program -- PATH="$TMP/nosudo:/usr/bin:/bin"
[ $status -eq 1 ] || fail "status $status"
[ -s "$TMP/apt.log" ] && fail "went on: $(cat "$TMP/apt.log")"
grep -q "sudo asks for a password, and there is no terminal" <<<"$out" || fail "message: $out"

case_name="not root, sudo without a password"
cat >"$TMP/nosudo/sudo" <<'EOF'
#!/bin/bash
[ "$1" = -n ] && exit 0
echo "sudo $*" >>"$FAKE_DIR/apt.log"
exec "$@"
EOF
run program "ii g++" "ii cmake" "ii make" "ii libsqlite3-dev" "ii libxlsxwriter-dev" -- PATH="$TMP/nosudo:/usr/bin:/bin"
[ $status -eq 0 ] || fail "status $status: $out"
[ "$(grep -c '^sudo env DEBIAN_FRONTEND=noninteractive' "$TMP/apt.log")" = 2 ] ||
  fail "update and install not both through sudo: $(cat "$TMP/apt.log")"
[ "$(installed)" = libncurses-dev ] || fail "installed $(installed)"

case_name="apt-get install fails"
touch "$TMP/apt-fails"
run program "ii g++"
rm "$TMP/apt-fails"
[ $status -eq 1 ] || fail "status $status"
grep -q "apt-get could not install cmake make libncurses-dev" <<<"$out" || fail "message: $out"

case_name="apt-get update fails (no network): the install is tried with the lists there are"
touch "$TMP/update-fails"
run program "ii g++" "ii cmake" "ii make" "ii libsqlite3-dev" "ii libxlsxwriter-dev"
rm "$TMP/update-fails"
[ $status -eq 0 ] || fail "status $status: $out"
[ "$(installed)" = libncurses-dev ] || fail "installed $(installed)"
grep -q "apt-get update failed" <<<"$out" || fail "no word of the failed update: $out"

case_name="not a Debian-like system"
run program -- PARLENZA_DPKG_QUERY=/nonexistent/dpkg-query
[ $status -eq 1 ] || fail "status $status"
grep -q "does not look like Debian or Ubuntu" <<<"$out" || fail "message: $out"
grep -qx "    g++ cmake make libncurses-dev libsqlite3-dev libxlsxwriter-dev" <<<"$out" || fail "no package list: $out"

case_name="PARLENZA_SETUP=skip"
run ci -- PARLENZA_SETUP=skip
[ $status -eq 0 ] && [ ! -s "$TMP/apt.log" ] || fail "status $status, apt: $(cat "$TMP/apt.log")"

case_name="unknown purpose"
run tests "ii g++"
[ $status -eq 1 ] && grep -q "usage: scripts/setup.sh program|test|ci" <<<"$out" || fail "status $status: $out"

[ $failures -eq 0 ] || exit 1
echo "setup script: all cases passed"

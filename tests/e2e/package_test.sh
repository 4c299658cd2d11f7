#!/usr/bin/env bash
# The Debian package, made by CPack from this build as `make deb` makes it:
# what it holds, its control fields, the binary stripped with its symbols in
# the dbgsym package, lintian's verdict when lintian is installed, and, with
# PARLENZA_DEB_ROOT_TEST=1, `apt-get install ./parlenza_*.deb` in a fresh
# Debian root made by debootstrap, where the program must run.
set -u
BIN=${PARLENZA_BIN:?PARLENZA_BIN names the parlenza binary}
BUILD=$(cd "$(dirname "$BIN")" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The whole test skipped, with the reason (CTest's SKIP_RETURN_CODE).
skip() { echo "skipped: $*"; exit 77; }

grep -q '^PARLENZA_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" && skip "a sanitized build is not packaged"
for tool in cpack dpkg-deb dpkg-shlibdeps file readelf; do
  command -v "$tool" >/dev/null || skip "no $tool here (bash scripts/setup.sh test installs it)"
done

version=$("$BIN" --version) && version=${version#parlenza }
arch=$(dpkg --print-architecture)
started=$SECONDS
cpack --config "$BUILD/CPackConfig.cmake" -B "$TMP/package" >"$TMP/cpack.log" 2>&1 ||
  { cat "$TMP/cpack.log"; fail "cpack failed"; exit 1; }
deb=$TMP/package/parlenza_${version}_${arch}.deb
dbgsym=$TMP/package/parlenza-dbgsym_${version}_${arch}.ddeb
[ -f "$deb" ] || { ls "$TMP/package"; fail "no $(basename "$deb")"; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, made in $((SECONDS - started)) s"

# What it holds.
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$TMP/contents"
for path in ./usr/bin/parlenza ./usr/share/man/man1/parlenza.1.gz ./usr/share/bash-completion/completions/parlenza \
  ./usr/share/doc/parlenza/copyright ./usr/share/doc/parlenza/changelog.gz; do
  grep -qxF "$path" "$TMP/contents" || fail "the package has no $path"
done
! grep -v '^\./usr/' "$TMP/contents" | grep -q . || fail "files outside /usr: $(grep -v '^\./usr/' "$TMP/contents")"

# Its fields: the dependencies are the run-time libraries, no -dev package.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = parlenza ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), the program says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
for name in Maintainer Section Description; do
  [ -n "$(field "$name")" ] || fail "no $name field"
done
depends=$(field Depends)
grep -Eq '(^|, )libsqlite3-0( |,|$)' <<<"$depends" || fail "Depends lacks libsqlite3-0: $depends"
grep -Eq '(^|, )(libncursesw6|libtinfo6)( |,|$)' <<<"$depends" || fail "Depends lacks libncursesw6 or libtinfo6: $depends"
! grep -q -- '-dev' <<<"$depends" || fail "Depends names a -dev package: $depends"

# The files themselves.
dpkg-deb -x "$deb" "$TMP/files"
binary=$TMP/files/usr/bin/parlenza
! readelf -S "$binary" | grep -q '\.debug_info' || fail "the packaged binary still has its debug sections"
[ "$("$binary" --version)" = "parlenza $version" ] || fail "the packaged binary says: $("$binary" --version)"
cmp -s "$TMP/files/usr/share/bash-completion/completions/parlenza" <("$BIN" completion bash) ||
  fail "the packaged completion is not the program's"
for gz in usr/share/man/man1/parlenza.1.gz usr/share/doc/parlenza/changelog.gz; do
  gzip -t "$TMP/files/$gz" || fail "$gz is not gzip"
  # Bytes 4 to 7 of a gzip header are its time stamp: none (gzip -n).
  [ "$(od -An -tx1 -j4 -N4 "$TMP/files/$gz" | tr -d ' ')" = 00000000 ] || fail "$gz has a time stamp"
done
newest=$(gzip -dc "$TMP/files/usr/share/doc/parlenza/changelog.gz" | head -n 1)
[[ "$newest" == "parlenza ($version) "* ]] || fail "the changelog's newest entry is not $version: $newest"

# The debug symbols: apart, for the packaged binary's build id.
if [ -f "$dbgsym" ]; then
  id=$(readelf -n "$binary" | awk '/Build ID/ { print $3 }')
  [ "$(dpkg-deb -f "$dbgsym" Build-Ids)" = "$id" ] || fail "dbgsym Build-Ids $(dpkg-deb -f "$dbgsym" Build-Ids), binary $id"
  dpkg-deb -c "$dbgsym" | grep -q "/usr/lib/debug/\.build-id/${id:0:2}/${id:2}\.debug$" ||
    fail "the dbgsym package has no symbols for build id $id"
  echo "dbgsym: $(basename "$dbgsym"), $(stat -c %s "$dbgsym") bytes"
else
  fail "no $(basename "$dbgsym")"
fi

if command -v lintian >/dev/null; then
  # lintian only warns that it runs as root.
  lintian --fail-on error --pedantic "$deb" >"$TMP/lintian.log" 2>&1 || fail "lintian found errors"
  grep -v 'running with root privileges' "$TMP/lintian.log"
  echo "lintian: $(grep -c '^E:' "$TMP/lintian.log") errors, $(grep -c '^W:' "$TMP/lintian.log") warnings"
else
  echo "lintian: not installed here, not run (bash scripts/setup.sh ci installs it)"
fi

# The Debian mirror and suite this machine installs from.
debian_mirror() {
  local uri
  uri=$(awk '/^URIs:/ { u = $2 } /^Suites:/ && u != "" { print u; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $2 !~ /^\[/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
  echo "$uri"
}

install_in_fresh_root() {
  [ "${PARLENZA_DEB_ROOT_TEST:-}" = 1 ] || { echo "fresh root: skipped (set PARLENZA_DEB_ROOT_TEST=1 to run it)"; return; }
  [ "$(id -u)" = 0 ] || { echo "fresh root: skipped: debootstrap and chroot need root"; return; }
  command -v debootstrap >/dev/null || { echo "fresh root: skipped: no debootstrap (bash scripts/setup.sh ci installs it)"; return; }
  local suite mirror root=$TMP/root
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mirror=${PARLENZA_DEB_MIRROR:-$(debian_mirror)}
  [ -n "$suite" ] && [ -n "$mirror" ] || { echo "fresh root: skipped: no Debian suite or mirror known here"; return; }
  started=$SECONDS
  if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$TMP/debootstrap.log" 2>&1; then
    tail -n 5 "$TMP/debootstrap.log"
    echo "fresh root: skipped: debootstrap of $suite from $mirror failed (no network or mirror?)"
    return
  fi
  echo "fresh root: debootstrap of $suite from $mirror in $((SECONDS - started)) s"
  cp "$deb" "$root/tmp/"
  started=$SECONDS
  if ! chroot "$root" env DEBIAN_FRONTEND=noninteractive sh -c \
    "apt-get update -q && apt-get install -y -q ./tmp/$(basename "$deb")" >"$TMP/apt.log" 2>&1 </dev/null; then
    tail -n 15 "$TMP/apt.log"
    fail "apt-get install ./$(basename "$deb") failed in the fresh root"
    return
  fi
  echo "fresh root: apt-get install in $((SECONDS - started)) s"
  [ "$(chroot "$root" parlenza --version)" = "parlenza $version" ] ||
    fail "in the fresh root parlenza --version says: $(chroot "$root" parlenza --version 2>&1)"
  [ "$(chroot "$root" bash -c 'source /usr/share/bash-completion/completions/parlenza && complete -p parlenza')" = \
    "complete -F _parlenza parlenza" ] || fail "the completion does not load in the fresh root"
}
install_in_fresh_root

[ $failures -eq 0 ] || exit 1
echo "package: all cases passed"

#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the build needs, and only those missing.
#
#   scripts/setup.sh program   compiler, CMake, make, ncurses, SQLite and
#                              libxlsxwriter headers                (make run)
#   scripts/setup.sh test      and GoogleTest, tmux, python3, openpyxl,
#                              LibreOffice Calc and the Debian package tools
#                              (make test, make deb)
#   scripts/setup.sh ci        and clang with its sanitizer and fuzzer runtimes,
#                              lintian and debootstrap (.ci/run)
#
# This is the one list of the project's packages: the Makefile and .ci/run call
# this script rather than naming packages themselves. Nothing is ever removed.
# Missing packages are installed with apt-get, through sudo when not root.
#
# Set PARLENZA_SETUP=skip to leave the packages to yourself (another
# distribution, or a machine you manage by hand).
#
# For its own tests the package query and the installer may be replaced:
# PARLENZA_DPKG_QUERY and PARLENZA_APT_GET name commands used in place of
# dpkg-query and apt-get, called with the same arguments.
set -u

# name, purpose it first belongs to, why it is needed
PACKAGES=(
  "g++             program  the C++ compiler"
  "cmake           program  configures the build"
  "make            program  runs the build"
  "libncurses-dev  program  the terminal library the program draws with"
  "libsqlite3-dev  program  the database library the score history is kept with"
  "libxlsxwriter-dev program the spreadsheet library export --xlsx writes its workbook with"
  "libgtest-dev    test     GoogleTest, for the unit tests"
  "tmux            test     runs the real program in the end-to-end tests"
  "python3         test     checks records files in the end-to-end tests and runs the benchmarks"
  "sqlite3         test     reads the score history in the end-to-end tests and benchmarks"
  "python3-openpyxl test    reads the exported workbook back in the end-to-end tests"
  "libreoffice-calc-nogui test opens the exports as a spreadsheet does, headless, in the end-to-end tests"
  "dpkg-dev        test     dpkg-shlibdeps, which finds the Debian package's dependencies (make deb)"
  "file            test     tells CPack which files of the Debian package are programs (make deb)"
  "chromium        test     opens the published web site in the end-to-end tests: screenshots, the DOM, print to PDF"
  "tidy            test     checks that every published page is valid HTML5"
  "poppler-utils   test     reads the published list printed to PDF (pdftotext, pdfinfo)"
  "clang           ci       compiles the fuzz targets (libFuzzer)"
  "libclang-rt-dev ci       clang's sanitizer and libFuzzer runtimes"
  "lintian         ci       checks the Debian package in its test"
  "debootstrap     ci       makes a fresh Debian root to install the package in, in its test"
)

# The message, then any further lines (commands to type) indented.
stop() {
  printf 'setup: %s\n' "$1" >&2
  shift
  [ $# -eq 0 ] || printf '    %s\n' "$@" >&2
  exit 1
}

purpose=${1:-}
case $purpose in
  program) wanted="program" ;;
  test)    wanted="program test" ;;
  ci)      wanted="program test ci" ;;
  *)       stop "usage: scripts/setup.sh program|test|ci" ;;
esac

[ "${PARLENZA_SETUP:-}" = skip ] && exit 0

names=()
declare -A reason
for line in "${PACKAGES[@]}"; do
  read -r name group why <<<"$line"
  case " $wanted " in *" $group "*) names+=("$name"); reason[$name]=$why ;; esac
done

dpkg_query=${PARLENZA_DPKG_QUERY:-dpkg-query}
apt_get=${PARLENZA_APT_GET:-apt-get}

if ! command -v "$dpkg_query" >/dev/null 2>&1 || ! command -v "$apt_get" >/dev/null 2>&1; then
  stop "this does not look like Debian or Ubuntu (no dpkg-query or apt-get), so the packages cannot be checked here. Install these (Debian names) with your package manager, then run again with PARLENZA_SETUP=skip:" \
       "${names[*]}"
fi

# Installed means dpkg's status "ii"; a package never installed is not listed
# at all, and one removed with its configuration kept shows "rc".
declare -A present
while read -r status name; do
  [ "$status" = ii ] && present[${name%%:*}]=1
done < <("$dpkg_query" -W -f='${db:Status-Abbrev} ${Package}\n' "${names[@]}" 2>/dev/null)

missing=()
for name in "${names[@]}"; do
  [ -n "${present[$name]:-}" ] || missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing the packages that 'make' needs for $purpose and this machine lacks:"
for name in "${missing[@]}"; do
  printf '  %-16s %s\n' "$name" "${reason[$name]}"
done

as_root=()
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 ||
    stop "installing needs root, and sudo is not installed. As root, run:" \
         "apt-get install ${missing[*]}"
  if ! sudo -n true 2>/dev/null; then
    [ -t 0 ] ||
      stop "installing needs root: sudo asks for a password, and there is no terminal to type it. Run:" \
           "sudo apt-get install ${missing[*]}"
    echo "setup: sudo may ask for your password."
  fi
  as_root=(sudo)
fi

# A fresh machine may be running its own updates: wait for apt's lock rather
# than fail at once.
apt_options=(-o DPkg::Lock::Timeout=300)

# The package lists of a fresh machine are empty; a failed update is only
# fatal if the install then fails.
echo "setup: ${as_root[*]}${as_root:+ }apt-get update"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "$apt_get" "${apt_options[@]}" update -q ||
  echo "setup: apt-get update failed (no network?); trying the install with the lists there are." >&2

echo "setup: ${as_root[*]}${as_root:+ }apt-get install -y ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "$apt_get" "${apt_options[@]}" install -y -q "${missing[@]}" ||
  stop "apt-get could not install ${missing[*]} (see its message above: no network, no such package in the configured archives, or another apt running)."
echo "setup: done."

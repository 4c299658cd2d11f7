#!/usr/bin/env bash
# The bash completion that `parlenza completion bash` writes from the table:
# sourced in a bash of its own, its function is called as bash calls it on
# Tab (COMP_WORDS, COMP_CWORD) and what it leaves in COMPREPLY is checked.
set -u
BIN=${PARLENZA_BIN:?PARLENZA_BIN names the parlenza binary}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$BIN" completion bash >"$TMP/parlenza.bash" || fail "completion bash: status $?"
bash -n "$TMP/parlenza.bash" || fail "the script is not valid bash"
registered=$(bash -c 'source "$1" && complete -p parlenza' _ "$TMP/parlenza.bash")
[ "$registered" = "complete -F _parlenza parlenza" ] || fail "registered as: $registered"

# Files for the cases that offer them: a CSV file, a folder and a file whose
# name has a blank.
mkdir -p "$TMP/work/club" && cd "$TMP/work" || exit 1
touch members.csv "tee sets.csv"

# offered WORDS...: COMPREPLY, sorted, one a line, for the command line WORDS
# with the cursor on the last (an empty last word: Tab after a blank).
offered() {
  bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _parlenza parlenza "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$TMP/parlenza.bash" "$@"
}

# The command line ("|" between the words; a trailing "|" is Tab after a
# blank) | what is offered ("," between, in sorted order; empty for nothing).
cases=(
  "parlenza||check,export,handicaps,help,history,import,playing,publish,tees"
  "parlenza|h|handicaps,help,history"
  "parlenza|-C|club||check,export,handicaps,help,history,import,playing,publish,tees"
  "parlenza|--data|=|club|ex|export"
  "parlenza|-C||club"
  "parlenza|--|--data,--help,--version"
  "parlenza|export|-|--help,--output,--xlsx,-h,-o"
  "parlenza|export|-o||club,members.csv,tee sets.csv"
  "parlenza|export|--output|=|m|members.csv"
  "parlenza|export|--output|=||club,members.csv,tee sets.csv"
  "parlenza|export|-o|x.csv||"
  "parlenza|import||club,members.csv,tee sets.csv"
  "parlenza|import|--|--decimal-comma,--dry-run,--encoding,--help,--separator,--update"
  "parlenza|check|--|--help"
  "parlenza|handicaps|--|--csv,--help,--on"
  "parlenza|handicaps|--on||"
  "parlenza|history||export,import"
  "parlenza|history|e|export"
  "parlenza|history|export|-|--help,--output,-h,-o"
  "parlenza|history|import||club,members.csv,tee sets.csv"
  "parlenza|history|import|--|--decimal-comma,--dry-run,--encoding,--help,--separator"
  "parlenza|history|SMITH||"
  "parlenza|tees||import"
  "parlenza|tees|import|t|tee sets.csv"
  "parlenza|playing|--|--allowance,--course,--csv,--gender,--help,--on,--tee"
  "parlenza|playing|--gender||F,M"
  "parlenza|playing|--tee||"
  "parlenza|playing|--tee|White|--g|--gender"
  "parlenza|help||check,export,handicaps,help,history,import,playing,publish,tees"
  "parlenza|help|t|tees"
  "parlenza|import|--||club,members.csv,tee sets.csv"
  "parlenza|import|--|--d|"
  "parlenza|export|--output|=|club,members.csv,tee sets.csv"
  "parlenza|co|"
)
for entry in "${cases[@]}"; do
  line=${entry%|*}
  want=${entry##*|}
  IFS='|' read -r -a words <<<"$line"
  # read drops an empty last field.
  [ "${line: -1}" = "|" ] && words+=("")
  got=$(offered "${words[@]}" | paste -sd, -)
  [ "$got" = "$want" ] || fail "'${line//|/ }': offered '$got', wanted '$want'"
done

[ $failures -eq 0 ] || exit 1
echo "completion: all cases passed"

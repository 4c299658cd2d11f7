#!/usr/bin/env bash
# No file call outside files/: every open, read at an offset, write, rename,
# sync, removal, change of mode or owner, link and truncation of the
# program goes through the file layer (files/files.h), where the fault hook
# and the power cut of the tests see it. tests/, bench/ and fuzz/ may call
# the system as they like.
set -u
SRC="${PARLENZA_SOURCE:?PARLENZA_SOURCE names the source tree}"
cd "$SRC" || exit 1

calls='open|openat|pread|pwrite|write|rename|renameat|fsync|fdatasync|unlink|unlinkat|fchmod|fchown|linkat|ftruncate|access|mkdir|mkdtemp|rmdir|fopen'
# The allowed, as file:call, space-separated. Terminal I/O of the curses
# platform would be the one kind (the tty is no file of the program); it
# goes through ncurses today, so the list is empty.
allow=''

found=$(find . -path ./files -prune -o -path ./tests -prune -o -path ./bench -prune -o -path ./fuzz -prune \
          -o -path './build*' -prune -o -path ./.git -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
        sort | while read -r f; do
          f=${f#./}
          # Comments and string literals out, then a call: the name not after
          # a letter, digit, _, . , > or ::'s second colon, then "(".
          sed -e 's://.*$::' -e 's/"\([^"\\]\|\\.\)*"/""/g' "$f" |
            grep -nE "(^|[^A-Za-z0-9_.>:]|[^:]::)($calls)[[:space:]]*\(" |
            while IFS= read -r line; do
              call=$(printf '%s\n' "$line" | grep -oE "($calls)[[:space:]]*\(" | head -1 | tr -d ' (')
              case " $allow " in *" $f:$call "*) continue ;; esac
              echo "$f:$line"
            done
        done)
if [ -n "$found" ]; then
  echo "FAIL: file calls outside files/ (use files/files.h):"
  echo "$found"
  exit 1
fi
echo "no raw file calls outside files/"

#!/bin/sh
# check_exports.sh OBJDUMP FILE ORDINAL:NAME...: the export table of FILE
# holds exactly these names at these ordinals.
objdump=$1
file=$2
shift 2
out=$("$objdump" -p "$file") || exit 1
base=$(printf '%s\n' "$out" | sed -n 's/^Ordinal Base[[:space:]]*\([0-9][0-9]*\).*/\1/p' | head -n 1)
[ -n "$base" ] || { echo "no export table in $file"; exit 1; }
actual=$(printf '%s\n' "$out" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *\([0-9][0-9]*\)\] \(.*\)$/\1 \2/p' |
  while read -r index name; do echo "$((index + base)):$name"; done | sort -n)
expected=$(printf '%s\n' "$@" | sort -n)
if [ "$actual" != "$expected" ]; then
  echo "expected:"; echo "$expected"; echo "actual:"; echo "$actual"
  exit 1
fi
echo "exports ok"

#!/bin/sh
# check_exports.sh OBJDUMP DLL NAME:ORDINAL...
# Every NAME is exported undecorated at ORDINAL, and no exported name carries
# a stdcall decoration.
objdump=$1
dll=$2
shift 2
out=$("$objdump" -p "$dll") || exit 1
base=$(printf '%s\n' "$out" | sed -n 's/.*Ordinal Base[[:space:]]*\([0-9][0-9]*\).*/\1/p' | head -n 1)
[ -n "$base" ] || { echo "no export table in $dll"; exit 1; }
names=$(printf '%s\n' "$out" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
status=0
for entry in "$@"; do
  name=${entry%%:*}
  ordinal=${entry##*:}
  index=$((ordinal - base))
  if ! printf '%s\n' "$names" | grep -Eq "^[[:space:]]*\[ *$index\] $name\$"; then
    echo "missing: $name at ordinal $ordinal"
    status=1
  fi
done
if printf '%s\n' "$names" | grep -q '@'; then
  echo "decorated export names:"
  printf '%s\n' "$names" | grep '@'
  status=1
fi
[ $status -eq 0 ] && echo "exports of $dll are as expected"
exit $status

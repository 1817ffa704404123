#!/usr/bin/env bash
# check_exports.sh OBJDUMP DLL EXPORT...: the DLL exports exactly these
# names, without any @N decoration. An EXPORT of the form Name:N also fixes
# the ordinal.
set -euo pipefail
objdump=$1 dll=$2
shift 2
out=$("$objdump" -p "$dll")
base=$(sed -n 's/.*Ordinal Base \([0-9]*\).*/\1/p' <<<"$out")
table=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$out" |
        sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\([^[:space:]]*\)$/\2 \1/p')
with_ordinals=0
for e in "$@"; do [[ $e == *:* ]] && with_ordinals=1; done
if ((with_ordinals)); then
  actual=$(awk -v b="$base" '{print $1 ":" $2 + b}' <<<"$table" | sort)
else
  actual=$(awk '{print $1}' <<<"$table" | sort)
fi
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $dll differ (< expected, > actual):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports of $(basename "$dll") as expected"

#!/usr/bin/env bash
# cmake --install of a Windows build lays out exactly the product, and an
# install over an earlier one keeps the user's settings files.
# TREE is the build tree (win32 or win64).
set -euo pipefail
tree=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake --install "$tree" --prefix "$dir" >/dev/null
listing=$(cd "$dir" && find . -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' QVMONI.INI QVPORT.REG SYSTEM/QVCOMX.DLL SYSTEM/QVPANL.CPL \
  TWAIN_32/QVDRVFB/QVDEVM.DLL TWAIN_32/QVDRVFB/QVMONI.EXE TWAIN_32/QVDRVFB/QVSRCE.DS \
  TWAIN_32/QVDRVFB/QVSRCE.INI TWAIN_32/QVDRVFB/QVUIDL.DLL | sort)
if [ "$listing" != "$expected" ]; then
  echo "the install layout differs:"; diff <(echo "$expected") <(echo "$listing") || true
  exit 1
fi
echo "$listing"
grep -q 'DriverType"=dword:00000004' "$dir/QVPORT.REG"
printf '[Settings]\r\nAutomatic Preview=0\r\n' > "$dir/TWAIN_32/QVDRVFB/QVSRCE.INI"
printf '[History Apps]\r\nNumber of Apps=1\r\n' > "$dir/QVMONI.INI"
cmake --install "$tree" --prefix "$dir" >/dev/null
grep -q 'Automatic Preview=0' "$dir/TWAIN_32/QVDRVFB/QVSRCE.INI" || { echo "QVSRCE.INI replaced"; exit 1; }
grep -q 'Number of Apps=1' "$dir/QVMONI.INI" || { echo "QVMONI.INI replaced"; exit 1; }
echo "an install over an earlier one kept QVSRCE.INI and QVMONI.INI"

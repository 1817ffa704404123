#!/usr/bin/env bash
# The demo scans one picture at 75 and at 150 dpi through the whole driver
# stack: both cover the same part of the page, the second with twice the
# pixels each way. BUILD is the build folder that holds win64/.
set -euo pipefail
build=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 3 by 2 inches at 200 pixels per inch: a ramp, a dark rectangle, a black disc.
python3 - "$work/doc.pgm" <<'PY'
import sys
w, h = 600, 400
px = bytearray()
for y in range(h):
    for x in range(w):
        v = 60 + x * 180 // w
        if 150 <= x < 300 and 100 <= y < 250: v = 30
        if (x - 450) ** 2 + (y - 250) ** 2 < 60 ** 2: v = 0
        px.append(v)
open(sys.argv[1], 'wb').write(b'P5\n%d %d\n255\n' % (w, h) + bytes(px))
PY
for dpi in 75 150; do
  QV_BUILD_DIR=$build bash "$root/tools/scan" --document "$work/doc.pgm" --document-dpi 200 \
    --mode gray --dpi "$dpi" --out "$work/s$dpi.bmp" >"$work/log$dpi" 2>&1 ||
    { cat "$work/log$dpi"; echo "the scan at $dpi dpi failed"; exit 1; }
done
python3 - "$work/s75.bmp" "$work/s150.bmp" <<'PY'
import struct, sys
def bmp(path):
    d = open(path, 'rb').read()
    off = struct.unpack_from('<I', d, 10)[0]
    w, h = struct.unpack_from('<ii', d, 18)
    bpp = struct.unpack_from('<H', d, 28)[0]
    assert bpp == 8, bpp
    stride = (w + 3) // 4 * 4
    rows = [d[off + (abs(h) - 1 - y) * stride:][:w] for y in range(abs(h))]
    return w, abs(h), rows
w1, h1, lo = bmp(sys.argv[1])
w2, h2, hi = bmp(sys.argv[2])
print(f'75 dpi: {w1} x {h1}; 150 dpi: {w2} x {h2}')
# The page at 75 dpi may round half a pixel down where 150 dpi does not.
assert w2 in (2 * w1, 2 * w1 + 1) and h2 in (2 * h1, 2 * h1 + 1), 'sizes not in the ratio 2'
def box(x, y):
    return (hi[2*y][2*x] + hi[2*y][2*x+1] + hi[2*y+1][2*x] + hi[2*y+1][2*x+1] + 2) // 4
close = sum(abs(box(x, y) - lo[y][x]) <= 3 for y in range(h1) for x in range(w1))
print(f'{close} of {w1 * h1} pixels agree within 3 levels')
assert close >= 0.98 * w1 * h1, 'the two scans show different content'
# Inside the shapes, in inches: the rectangle (1.1, 0.9), the disc (2.25,
# 1.25), the ramp (0.4, 1.8), the lid beyond the picture (4, 1).
for name, xi, yi in (('rectangle', 1.1, 0.9), ('disc', 2.25, 1.25), ('ramp', 0.4, 1.8)):
    a, b = lo[int(yi * 75)][int(xi * 75)], hi[int(yi * 150)][int(xi * 150)]
    print(f'{name}: {a} at 75 dpi, {b} at 150 dpi')
    assert abs(a - b) <= 2, name
assert lo[75][300] == hi[150][600] == 255, 'beyond the picture is not white'
assert lo[int(0.9 * 75)][int(1.1 * 75)] < lo[int(1.8 * 75)][int(1.1 * 75)], 'no rectangle'
assert lo[int(1.25 * 75)][int(2.25 * 75)] < lo[int(0.9 * 75)][int(1.1 * 75)], 'no disc'
PY

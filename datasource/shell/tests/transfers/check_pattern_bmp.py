#!/usr/bin/env python3
"""Reads the BMP pages a feeder acquisition wrote under Wine with a reader of
its own (the file and information headers field by field, rows bottom-up,
each padded to four bytes) and compares every pixel with the emulated
scanner's test pattern, computed here from its definition:
red 3x + y, green x + 5y + 85, blue 7x + 2y + 170, grey 5x + 3y + 40 (mod 256).

usage: check_pattern_bmp.py FOLDER WIDTH HEIGHT BITS PAGES
"""
import os
import struct
import sys


def pattern(x, y):
    return ((3 * x + y) & 255, (x + 5 * y + 85) & 255, (7 * x + 2 * y + 170) & 255)


def check(path, width, height, bits):
    data = open(path, "rb").read()
    if len(data) < 54 or data[:2] != b"BM":
        return "not a BMP file"
    size, _, _, offset = struct.unpack_from("<IHHI", data, 2)
    if size != len(data):
        return "bfSize %d, file %d bytes" % (size, len(data))
    (header, w, h, planes, bitcount, compression, image_size, _, _, used, _) = \
        struct.unpack_from("<IiiHHIIiiII", data, 14)
    if header != 40 or planes != 1 or compression != 0:
        return "header %d planes %d compression %d" % (header, planes, compression)
    if (w, h, bitcount) != (width, height, bits):
        return "%d x %d x %d bits, wanted %d x %d x %d" % (w, h, bitcount, width, height, bits)
    colours = used or (1 << bitcount if bitcount <= 8 else 0)
    if offset != 14 + 40 + 4 * colours:
        return "pixels at %d" % offset
    stride = (w * bitcount + 31) // 32 * 4
    if offset + stride * h != len(data):
        return "%d bytes of rows, wanted %d" % (len(data) - offset, stride * h)
    for y in range(h):
        row = offset + (h - 1 - y) * stride  # bottom-up
        for x in range(w):
            r, g, b = pattern(x, y)
            if bitcount == 24:
                got = tuple(data[row + 3 * x + i] for i in (2, 1, 0))
                want = (r, g, b)
            else:
                got = data[row + x]
                want = (5 * x + 3 * y + 40) & 255
            if got != want:
                return "pixel %d,%d is %s, pattern %s" % (x, y, got, want)
    return None


def main():
    folder, width, height, bits, pages = sys.argv[1], *map(int, sys.argv[2:6])
    failures = 0
    for page in range(1, pages + 1):
        path = os.path.join(folder, "page%d.bmp" % page)
        problem = check(path, width, height, bits) if os.path.exists(path) else "missing"
        print("%s: %s" % (path, problem or "%d x %d, every pixel the pattern" % (width, height)))
        failures += problem is not None
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

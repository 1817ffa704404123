#!/usr/bin/env python3
"""Writes the eight gradient bitmaps of the Tone Correction dialog as 24-bit
BMP files: for each channel (red, green, blue and the grey master) a ramp
along the input, dark to light from left to right (GMBMP?H, 256 x 8), and
one along the output, light at the top (GMBMP?V, 8 x 256). Run by hand after
changing them; the files are kept with the sources."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CHANNELS = {"R": (1, 0, 0), "G": (0, 1, 0), "B": (0, 0, 1), "M": (1, 1, 1)}
LENGTH, THICKNESS = 256, 8


def write_bmp(path, w, h, pixel):
    row_bytes = (w * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        data += row + bytes(row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


for key, (cr, cg, cb) in CHANNELS.items():
    def ramp(level):
        return (level * cr, level * cg, level * cb)
    write_bmp(os.path.join(HERE, "gmbmp%sh.bmp" % key.lower()), LENGTH, THICKNESS,
              lambda x, y: ramp(x))
    write_bmp(os.path.join(HERE, "gmbmp%sv.bmp" % key.lower()), THICKNESS, LENGTH,
              lambda x, y: ramp(LENGTH - 1 - y))

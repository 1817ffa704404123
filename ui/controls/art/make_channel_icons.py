#!/usr/bin/env python3
"""Writes the four 16 x 16 channel icons of the Tone Correction dialog: a
square of the channel's colour (the master: a grey ramp) with a dark rim."""
import struct


def icon(pixel):
    size = 16
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        for x in range(size):
            rim = x in (0, size - 1) or y in (0, size - 1)
            b, g, r = (64, 64, 64) if rim else pixel(x, y)
            rows.append(struct.pack("<BBBB", b, g, r, 255))
    xor = b"".join(rows)
    mask = b"\0" * (4 * size)  # 32-bit rows of the AND mask, all opaque
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image


channels = {
    "redc.ico": lambda x, y: (0, 0, 255),
    "greenc.ico": lambda x, y: (0, 255, 0),
    "bluec.ico": lambda x, y: (255, 0, 0),
    "masterc.ico": lambda x, y: (x * 17, x * 17, x * 17),
}
for name, pixel in channels.items():
    with open(name, "wb") as f:
        f.write(icon(pixel))

#!/usr/bin/env python3
"""Writes the four 16 x 16 channel icon images of the Tone Correction dialog:
a square of the channel's colour (the master: a grey ramp) with a dark rim.
Each file is one icon image (header, colour rows, mask) as the resource
script takes it for an icon image of a numbered id of its own."""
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
    return header + xor + mask


channels = {
    "redc.img": lambda x, y: (0, 0, 255),
    "greenc.img": lambda x, y: (0, 255, 0),
    "bluec.img": lambda x, y: (255, 0, 0),
    "masterc.img": lambda x, y: (x * 17, x * 17, x * 17),
}
for name, pixel in channels.items():
    with open(name, "wb") as f:
        f.write(icon(pixel))

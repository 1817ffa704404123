#!/usr/bin/env python3
"""Draws the widget bitmaps and cursors of QVUIDL as 4-bit BMP and
monochrome CUR files in this folder. Run by hand after changing a picture;
the files it writes are kept with the sources so that the build needs
nothing but the resource compiler."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 colours of the standard VGA palette, as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, DKRED, DKGREEN, OLIVE, NAVY, PURPLE, TEAL, LTGREY, GREY = range(9)
RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(9, 16)


def write_bmp(name, pixels):
    h = len(pixels)
    w = len(pixels[0])
    row_bytes = ((w * 4 + 31) // 32) * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up
        row = bytearray(row_bytes)
        for x, c in enumerate(pixels[y]):
            if x % 2 == 0:
                row[x // 2] |= c << 4
            else:
                row[x // 2] |= c
        data += row
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    off = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", off + len(data), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    with open(os.path.join(HERE, name.lower() + ".bmp"), "wb") as f:
        f.write(header + info + pal + data)


def canvas(w, h, c):
    return [[c] * w for _ in range(h)]


def rect(p, x0, y0, x1, y1, c):
    for y in range(max(y0, 0), min(y1, len(p))):
        for x in range(max(x0, 0), min(x1, len(p[0]))):
            p[y][x] = c


def bevel(p, pressed):
    h, w = len(p), len(p[0])
    hi, lo = (GREY, WHITE) if pressed else (WHITE, GREY)
    rect(p, 0, 0, w, 1, hi)
    rect(p, 0, 0, 1, h, hi)
    rect(p, 0, h - 1, w, h, lo)
    rect(p, w - 1, 0, w, h, lo)


def button(name, w, h, glyph, colour, variant):
    """variant: '' normal, 'D' disabled (grey glyph), 'S' selected (pressed,
    shifted glyph)."""
    p = canvas(w, h, LTGREY)
    bevel(p, variant == "S")
    shift = 1 if variant == "S" else 0
    glyph(p, w, h, GREY if variant == "D" else colour, shift)
    write_bmp(name, p)


def g_box(p, w, h, c, s):
    rect(p, w // 4 + s, h // 4 + s, w - w // 4 + s, h - h // 4 + s, c)


def g_frame(p, w, h, c, s):
    x0, y0, x1, y1 = w // 5 + s, h // 5 + s, w - w // 5 + s, h - h // 5 + s
    rect(p, x0, y0, x1, y0 + 2, c)
    rect(p, x0, y1 - 2, x1, y1, c)
    rect(p, x0, y0, x0 + 2, y1, c)
    rect(p, x1 - 2, y0, x1, y1, c)


def g_plus(p, w, h, c, s):
    rect(p, w // 2 - 1 + s, h // 5 + s, w // 2 + 2 + s, h - h // 5 + s, c)
    rect(p, w // 5 + s, h // 2 - 1 + s, w - w // 5 + s, h // 2 + 2 + s, c)


def g_bars(p, w, h, c, s):
    for i in range(3):
        top = h - h // 5 - (i + 1) * (h // 6)
        rect(p, w // 5 + i * (w // 5) + s, top + s, w // 5 + i * (w // 5) + w // 8 + s,
             h - h // 5 + s, c)


def g_diag(p, w, h, c, s):
    for i in range(w // 5, w - w // 5):
        y = h - 1 - i * h // w
        rect(p, i + s, y - 1 + s, i + 1 + s, y + 2 + s, c)


def g_lock(p, w, h, c, s, shut):
    rect(p, w // 4 + s, h // 2 + s, w - w // 4 + s, h - 3 + s, c)
    x0 = w // 4 + 2 + (0 if shut else w // 4)
    rect(p, x0 + s, h // 5 + s, x0 + 2 + s, h // 2 + s, c)
    rect(p, x0 + s, h // 5 + s, w - w // 4 - 2 + (0 if shut else w // 4) + s, h // 5 + 2 + s, c)
    if shut:
        rect(p, w - w // 4 - 4 + s, h // 5 + s, w - w // 4 - 2 + s, h // 2 + s, c)


def tool_set(names, size, glyph, colour):
    for base in names:
        for v in ("", "D", "S"):
            button(base + v, size, size, glyph, colour, v)


# Picture buttons with a normal, disabled and selected variant.
tool_set(["PREVW"], 42, g_frame, NAVY)
tool_set(["ZOOMN"], 42, g_plus, NAVY)
for v in ("", "D", "S"):
    button("PREVIEW" + v, 27, 27, g_frame, NAVY, v)
    button("ZOOMIN" + v, 27, 27, g_plus, NAVY, v)
for big, small, glyph, colour in [("TOOLS", "BTOOLS", g_bars, DKGREEN),
                                  ("GAMMA", "BGAMMA", g_diag, PURPLE),
                                  ("COLOR", "BCOLOR", g_box, RED),
                                  ("EXPOSE", "BEXPOSE", g_plus, OLIVE),
                                  ("LOCATE", "BLOCATE", g_frame, TEAL)]:
    for v in ("", "D", "S"):
        button(big + v, 42, 42, glyph, colour, v)
        button(small + v, 24, 24, glyph, colour, v)

# Plain buttons and the lock.
for name, glyph, colour in [("ADVANBT", g_plus, NAVY), ("SCAN", g_box, DKGREEN),
                            ("SETTINGS", g_bars, NAVY), ("CONFIGURATION", g_frame, GREY),
                            ("CLOSEBTN", g_box, DKRED), ("GMCBSH", g_diag, BLACK)]:
    button(name, 16, 16, glyph, colour, "")
button("HELP", 24, 24, g_plus, BLUE, "")
button("HELPS", 24, 24, g_plus, BLUE, "S")
for shut, base in [(True, "LSHUT"), (False, "LOPEN")]:
    for v in ("", "S"):
        button(base + v, 21, 21, lambda p, w, h, c, s, shut=shut: g_lock(p, w, h, c, s, shut),
               OLIVE, v)

# Decorations of the Tools and Color dialogs and the eyedropper.
for name, glyph, colour in [("BRIGHT", g_plus, YELLOW), ("CONTRAST", g_bars, BLACK),
                            ("HGLIGHT", g_box, WHITE), ("SHADOW", g_box, BLACK),
                            ("THRESHOLD", g_diag, BLACK), ("GRAY", g_box, GREY),
                            ("SATUR", g_bars, MAGENTA), ("EYEDROP", g_diag, NAVY)]:
    button(name, 32, 32, glyph, colour, "")

# Title, logo and the splash picture.
title = canvas(143, 18, NAVY)
rect(title, 4, 7, 139, 10, WHITE)
write_bmp("TITLE", title)
logo = canvas(88, 28, WHITE)
rect(logo, 4, 4, 84, 24, NAVY)
rect(logo, 10, 10, 78, 18, CYAN)
write_bmp("LOGO", logo)
splash = canvas(480, 200, NAVY)
rect(splash, 0, 150, 480, 152, WHITE)
rect(splash, 30, 40, 250, 70, CYAN)
rect(splash, 30, 80, 190, 90, WHITE)
write_bmp("FINALWIN", splash)


def write_cur(name, rows, hotspot):
    """rows: 32 strings of 32 characters: '#' black, '.' white, ' ' clear."""
    and_mask = bytearray()
    xor_mask = bytearray()
    for y in range(31, -1, -1):  # bottom-up
        a = x = 0
        for col, ch in enumerate(rows[y].ljust(32)):
            bit = 1 << (31 - col)
            if ch == " ":
                a |= bit
            elif ch == ".":
                x |= bit
        and_mask += struct.pack(">I", a)
        xor_mask += struct.pack(">I", x)
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(and_mask) * 2, 0, 0, 2, 0)
    pal = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    image = info + pal + xor_mask + and_mask
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    with open(os.path.join(HERE, name.lower() + ".cur"), "wb") as f:
        f.write(header + entry + image)


def blank():
    return [[" "] * 32 for _ in range(32)]


def put(g, x, y, ch):
    if 0 <= x < 32 and 0 <= y < 32:
        g[y][x] = ch


# Crosshair: a white cross with a black outline, hot spot in the middle.
cross = blank()
for i in range(3, 30):
    for d in (-1, 1):
        put(cross, i, 16 + d, "#")
        put(cross, 16 + d, i, "#")
for i in range(3, 30):
    put(cross, i, 16, ".")
    put(cross, 16, i, ".")
write_cur("WCROSS", ["".join(r) for r in cross], (16, 16))

# Hand: an open palm, hot spot at the middle finger's tip.
hand = blank()
for fx in (9, 13, 17, 21):
    top = 6 if fx in (13, 17) else 9
    for y in range(top, 18):
        for x in range(fx, fx + 3):
            put(hand, x, y, ".")
for y in range(16, 27):
    for x in range(8, 25):
        put(hand, x, y, ".")
for y in range(32):
    for x in range(32):
        if hand[y][x] == " " and any(
                0 <= y + dy < 32 and 0 <= x + dx < 32 and hand[y + dy][x + dx] == "."
                for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            hand[y][x] = "#"
write_cur("HAND", ["".join(r) for r in hand], (14, 6))

# Picker: a diagonal dropper, hot spot at its tip in the bottom-left corner.
picker = blank()
for i in range(2, 26):
    for w in range(-1, 2):
        put(picker, 2 + i + w, 29 - i, "#")
for i in range(20, 27):
    for w in range(-3, 4):
        put(picker, 2 + i + w, 29 - i, "#")
write_cur("PICKER", ["".join(r) for r in picker], (2, 29))

# Draws the library's two 32 x 32 16-colour icons: QVSCAN (a scanner lid over
# a blue glass) and WARNING (a yellow triangle with a black mark).
import struct, sys
pal = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
       (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
def ico(pix, mask):
    # pix[y][x] palette index, mask[y][x] 1 = transparent; rows top-down here.
    hdr = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 4, 0, 32*16 + 32*4, 0, 0, 16, 0)
    p = b''.join(struct.pack('BBBB', b, g, r, 0) for (r, g, b) in pal)
    xor = b''
    for y in range(31, -1, -1):
        row = pix[y]
        xor += bytes((row[x] << 4) | row[x+1] for x in range(0, 32, 2))
    andm = b''
    for y in range(31, -1, -1):
        bits = 0
        for x in range(32):
            bits = (bits << 1) | mask[y][x]
        andm += struct.pack('>I', bits)
    img = hdr + p + xor + andm
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4, len(img), 22) + img
def scanner():
    pix = [[0]*32 for _ in range(32)]; mask = [[1]*32 for _ in range(32)]
    for y in range(8, 26):
        for x in range(2, 30):
            mask[y][x] = 0
            pix[y][x] = 8 if (y in (8, 25) or x in (2, 29)) else 7
    for y in range(12, 16):
        for x in range(5, 27):
            pix[y][x] = 12
    for y in range(19, 23):
        for x in range(5, 10):
            pix[y][x] = 10
    return pix, mask
def warning():
    pix = [[0]*32 for _ in range(32)]; mask = [[1]*32 for _ in range(32)]
    for y in range(3, 29):
        half = (y - 3) * 15 // 25
        for x in range(16 - half - 1, 16 + half + 1):
            mask[y][x] = 0
            edge = x in (16 - half - 1, 16 + half) or y == 28
            pix[y][x] = 0 if edge else 11
    for y in list(range(10, 21)) + [23, 24, 25]:
        for x in (15, 16):
            pix[y][x] = 0
    return pix, mask
open(sys.argv[1] + '/qvscan.ico', 'wb').write(ico(*scanner()))
open(sys.argv[1] + '/warning.ico', 'wb').write(ico(*warning()))

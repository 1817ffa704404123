#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets into corpus/<target>/.

The seeds follow each target's input layout (see the target's source); the
fuzzer finds the rest. Run again after changing a layout; the files the
fuzzer added to a corpus are left alone.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- triplets: the 64-bit host's structure sizes (pack 2, 8-byte handles).
DAT = dict(IDENTITY=0, UI=1, CAP=2, STATUS=3, SETUPMEM=4, SETUPFILE=5, XFERGROUP=6,
           PENDING=7, EVENT=8, IMAGEINFO=9, LAYOUT=10, MEMXFER=11, NATIVE=12, FILEXFER=13,
           PALETTE=14, RGB=15, AUTOTONE=16, COLORMATRIX=17)
SIZE = dict(IDENTITY=156, UI=12, CAP=12, STATUS=4, SETUPMEM=12, SETUPFILE=260, XFERGROUP=4,
            PENDING=6, EVENT=10, IMAGEINFO=42, LAYOUT=28, MEMXFER=42, NATIVE=8, FILEXFER=0,
            PALETTE=1028, RGB=1024, AUTOTONE=26, COLORMATRIX=36)
MSG = dict(GET=0, GETCURRENT=1, GETDEFAULT=2, SET=5, RESET=6, OPENDS=8, CLOSEDS=9,
           DISABLEDS=11, ENABLEDS=12, PROCESSEVENT=14, ENDXFER=15)
CAPS = ["XFERCOUNT", "SUPPORTEDCAPS", "UICONTROLLABLE", "INDICATORS", "AUTOFEED", "CLEARPAGE",
        "FEEDERENABLED", "FEEDERLOADED", "FEEDPAGE", "DEVICEONLINE", "BITDEPTH", "BITORDER",
        "BRIGHTNESS", "COMPRESSION", "CONTRAST", "FRAMES", "GAMMA", "HALFTONES",
        "IMAGEFILEFORMAT", "LIGHTPATH", "MAXFRAMES", "ORIENTATION", "PHYSICALHEIGHT",
        "PHYSICALWIDTH", "PIXELFLAVOR", "PIXELTYPE", "PLANARCHUNKY", "THRESHOLD", "UNITS",
        "XFERMECH", "XRESOLUTION", "XSCALING", "YRESOLUTION", "YSCALING"]
CON = dict(ARRAY=0, ENUMERATION=1, ONEVALUE=2, RANGE=3)


def step(dat, msg, body=b"", extra=b""):
    size = SIZE[dat]
    body = body.ljust(size, b"\0")[:size]
    return bytes([DAT[dat], MSG[msg], 1]) + body + extra


def fix32(v):
    whole = int(round(v * 65536))
    return struct.pack("<hH", whole >> 16, whole & 0xFFFF)


def open_ds():
    return step("IDENTITY", "OPENDS", struct.pack("<I", 0) + b"\0" * 118 + b"ORVEX Quiral Scan FB")


def cap(msg, name, con="ONEVALUE", container=b""):
    # the structure's bytes, then the cap's index, the kind, a block of our own
    extra = bytes([CAPS.index(name), CON[con], 2]) + struct.pack("<H", len(container)) + container
    return step("CAP", msg, b"\0" * 12, extra)


def one(item_type, item):
    return struct.pack("<HI", item_type, item)


def layout(l, t, r, b):
    return step("LAYOUT", "SET", fix32(l) + fix32(t) + fix32(r) + fix32(b) + b"\0" * 12)


def enable(show=0):
    return step("UI", "ENABLEDS", struct.pack("<HH", show, 0) + b"\0" * 8)


def triplets():
    write("triplets", "open-get-close",
          b"\0" + open_ds() + b"".join(cap("GET", c) for c in CAPS)
          + cap("GETCURRENT", "XRESOLUTION") + cap("GETDEFAULT", "PIXELTYPE")
          + step("IDENTITY", "CLOSEDS"))
    write("triplets", "native-scan",
          b"\0" + open_ds() + cap("SET", "PIXELTYPE", container=one(4, 1))
          + layout(0, 0, 0.3, 0.2) + enable() + step("IMAGEINFO", "GET")
          + step("NATIVE", "GET") + step("PENDING", "ENDXFER") + step("UI", "DISABLEDS"))
    memx = step("MEMXFER", "GET", b"\0" * 42, struct.pack("<I", 4096) + b"\0")
    write("triplets", "memory-scan",
          b"\0" + open_ds() + cap("SET", "XFERMECH", container=one(4, 2))
          + layout(0.1, 0.1, 0.4, 0.3) + enable() + step("SETUPMEM", "GET")
          + step("IMAGEINFO", "GET") + memx * 8 + step("PENDING", "ENDXFER"))
    write("triplets", "file-scan",
          b"\0" + open_ds() + cap("SET", "XFERMECH", container=one(4, 1))
          + step("SETUPFILE", "SET", b"\0" * 256 + struct.pack("<Hh", 2, 0), b"\0")
          + layout(0, 0, 0.2, 0.2) + enable() + step("FILEXFER", "GET")
          + step("PENDING", "ENDXFER"))
    write("triplets", "feeder-two-pages",
          b"\1" + open_ds() + cap("SET", "FEEDERENABLED", container=one(6, 1))
          + cap("SET", "XFERCOUNT", container=one(1, 0xFFFF)) + layout(0, 0, 0.2, 0.2)
          + enable() + (step("NATIVE", "GET") + step("PENDING", "ENDXFER")) * 2)
    write("triplets", "enumeration-and-range",
          b"\0" + open_ds()
          + cap("SET", "XRESOLUTION", "ENUMERATION",
                struct.pack("<HIII", 7, 2, 1, 0) + fix32(100) + fix32(200))
          + cap("SET", "BRIGHTNESS", "RANGE", struct.pack("<HIIIII", 7, 0, 0, 0, 0, 0))
          + cap("SET", "PIXELTYPE", "ARRAY", struct.pack("<HI", 4, 2) + b"\1\0\2\0")
          + cap("RESET", "XRESOLUTION"))
    # a 4 x 3 image of 24 bits behind a valid header
    pixels = bytes(range(12 * 3))
    header = struct.pack("<IiiHHIIiiII", 40, 4, 3, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    dib = header + pixels
    request = b"\0" * 8 + struct.pack("<hhhhhh", 0, 0, 3, 2, 0, 0) + fix32(1.8) + struct.pack("<h", 50)
    write("triplets", "auto-tone-tables",
          b"\0" + open_ds()
          + step("AUTOTONE", "SET", request, bytes([6]) + struct.pack("<H", len(dib) - 40) + dib)
          + step("COLORMATRIX", "GET") + step("COLORMATRIX", "SET", fix32(1) * 9)
          + step("COLORMATRIX", "RESET") + step("COLORMATRIX", "GETDEFAULT"))
    write("triplets", "user-interface-events",
          b"\0" + open_ds() + enable(1)
          + step("EVENT", "PROCESSEVENT", b"\0" * 10, b"\0" * 48 + b"\1")
          + step("STATUS", "GET") + step("UI", "DISABLEDS") + step("PENDING", "GET"))


# ---- device: a mode byte, the caller's part with its length, the scanner's part.
def device_seed(mode, calls, wire=b""):
    return bytes([mode]) + struct.pack("<H", len(calls)) + calls + wire


def request(mode_index, width, lines, x, y, dpi, scale, preview=0, op=True):
    # (op 0,) mode, width-1, lines-1, x, y, x dpi-25, same y, scale-50, same, gamma,
    # threshold+1, dropout, invert, preview, brightness+1000, halftone, source
    return (bytes([0] if op else []) + bytes([mode_index])
            + struct.pack("<HHHH", width - 1, lines - 1, x, y)
            + struct.pack("<H", dpi - 25) + b"\1" + struct.pack("<H", scale - 50) + b"\1"
            + struct.pack("<H", 220) + struct.pack("<H", 0) + bytes([0, 0, preview])
            + struct.pack("<H", 1000) + bytes([0, 0]))


def acquire(xfer_mode, calls, rows=4):
    # mode, then per call: rows-1 and a byte under 0xF0 (whole rows), none aborts
    return bytes([1, xfer_mode]) + bytes([rows - 1, 0, 0]) * calls


def device():
    calls = [request(i, 64, 12, 10, 20, 300, 100, op=False) + acquire(m, 4)
             for i in range(3) for m in range(3)]
    for n, c in enumerate(calls):
        write("device", "scan-%d" % n, device_seed(0, c))
    write("device", "feeder", device_seed(
        4, request(2, 32, 8, 0, 0, 150, 100, op=False) + bytes([2]) + acquire(0, 3)
        + bytes([3, 5, 0, 4, 1])))
    write("device", "film-and-focus", device_seed(
        8, request(1, 16, 4, 5, 5, 600, 200, 1, op=False)
        + bytes([4, 1, 5, 1, 8, 1, 0x2C, 0x01, 6, 1, 7, 10]) + request(1, 16, 4, 5, 5, 600, 200, 1)
        + acquire(2, 2)))
    write("device", "damaged-replies", device_seed(
        0, request(2, 40, 6, 0, 0, 300, 100, op=False) + acquire(0, 3),
        bytes([0, 0, 0xE0, 3, 0x41, 0, 0xF8] * 8)))
    write("device", "raw-bytes", device_seed(
        0x80, request(2, 8, 2, 0, 0, 300, 100, op=False) + bytes([10, 7, 2]), bytes(range(64)) * 2))


# ---- files and records
def calibration(gamma, name=b"My screen"):
    curve = bytes(int(255 * (i / 255) ** (1 / gamma) + 0.5) for i in range(256))
    matrix = struct.pack("<9h", 100, 0, 0, 0, 100, 0, 0, 0, 100)
    return b"SCREEN".ljust(16, b"\0") + name.ljust(33, b"\0") + curve * 3 + matrix


def dib(width, height, bits, palette=0):
    row = (width * bits + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, row * height, 0, 0,
                         palette, 0)
    return header + bytes(4 * palette) + bytes(i % 251 for i in range(row * height))


def records():
    snapshot = bytes(i % 7 for i in range(382))
    header = b"ORVEX Settings".ljust(16, b"\0") + b"Letter colour".ljust(32, b"\0")
    write("settings_file", "one-snapshot", header + struct.pack("<i", 0) + snapshot)
    write("settings_file", "one-marquee", header + struct.pack("<i", 1) + bytes(64) + snapshot + bytes(72))
    write("settings_file", "negative-count", header + struct.pack("<i", -1) + snapshot)
    write("calibration_file", "screen-1.8", calibration(1.8))
    write("calibration_file", "short", calibration(2.2)[:834])
    write("screen_gamma", "screen-1.8", calibration(1.8))
    write("screen_gamma", "screen-2.5", calibration(2.5))
    picture = dib(5, 3, 24)
    write("preview_dib", "cache-file",
          b"BM" + struct.pack("<IHHI", 14 + len(picture), 0, 0, 54) + picture)
    write("preview_dib", "grey-with-palette", dib(7, 2, 8, 256))
    write("preview_dib", "one-bit", dib(9, 4, 1, 2))

    write("emulator_config", "full", b"""# a feeder scanner
commandLevel=B8
productName=Quiral Scan 4200
baseResolution=600
flatbedMaxWidth=500
flatbedMaxHeight=700
optionUnit=feeder
feederSheets=3
warmUpPolls=2
buttonPresses=1
pushButton=1
copying=0
fault=short ESC @ 0 2
fault=badblock block 1 77
""")
    write("emulator_config", "bad-line", b"flatbedMaxWidth=12x\nnoequals\n")
    write("emulator_document", "colour-ppm", b"P6\n# a comment\n6 4\n255\n" + bytes(range(72)))
    write("emulator_document", "grey-pgm", b"P5 20 3 255\n" + bytes(range(60)))
    write("emulator_document", "short-ppm", b"P6\n6 4\n255\n" + bytes(10))


def source_ini():
    write("source_ini", "capabilities-and-colour", b"\x04" + b"""[Capability]
xResolution=150
Units=0
BitDepth=8
PixelType=1
Halftones=2
Gamma=220
ColorCorrect=1
[ColorProfile]
Coeff0=40
Coeff4=-3
[FIT2]
POSTFIT2POINT2=160
""")
    write("source_ini", "descreening-rows", b"\x05" + b"""[MAXCNT]
MaxCnt=2
[ID0]
OutResolution=150
InResolution=300
SmRadius=5
ShStrength=120
ShRadius=4
ShClipping=2
[ID1]
OutResolution=400
InResolution=600
SmRadius=3
ShStrength=80
ShRadius=3
ShClipping=1
[Other Settings]
Radius=12
Strength=300
Clipping=9
""")


def monitor_ini():
    write("monitor_ini", "aware-application", b"""[ORVEX Scanner Monitor]
Number of Scanners=2
ScannerID 0=QVDRVFB
Twain ds 0=ORVEX Quiral "Scan" FB\\
ScannerID 1=..\\other
[History Apps]
Number of Apps=2
Default App Index=1
App 0=C:\\Program Files\\Paint\\paint.exe
App 1=C:\\Apps\\scan\\photo.exe
[Aware Apps]
Number of Apps=1
App 0=PHOTO
[fuzz]
product=Quiral \\"4100\\
version=2.1
""")
    write("monitor_ini", "compatible-application", b"""[History Apps]
Number of Apps=1
App 0=\\\\server\\share\\viewer.exe
[Compatible Apps]
Number of Apps=1
App 0=viewer.exe
ver 0=1.0
Title 0=Viewer
key 0=%F,I,A;ENTER;
[fuzz]
version=1.0
""")


def test_application():
    args = [b"-s", b"ORVEX Quiral Scan FB", b"get", b"0x0101", b"set", b"0x1118", b"fix32", b"150.5",
            b"set", b"0x8005", b"str32", b"TEST", b"scan", b"--xfer", b"memory", b"--pixel", b"gray",
            b"--dpi", b"300", b"--frame", b"0,0,2.5,3", b"--pages", b"3", b"--out", b"page.bmp", b"--ui"]
    write("test_application", "command-line", b"\0" + b"\0".join(args))
    write("test_application", "bad-command-line", b"\0" + b"\0".join([b"set", b"0x1118", b"uint99", b"1"]))
    write("test_application", "enumeration", b"\1" + struct.pack("<HHIII", 4, 4, 3, 1, 0)
          + struct.pack("<3H", 0, 1, 2))
    write("test_application", "range", b"\1" + struct.pack("<HHIIIII", 6, 7, 0, 65536 * 100, 65536, 0, 0))
    write("test_application", "onevalue-string", b"\1" + struct.pack("<HH", 5, 9) + b"TEST FLATBED".ljust(34, b"\0"))
    write("test_application", "native-dib", b"\2" + dib(6, 3, 24))
    write("test_application", "native-grey", b"\2" + dib(5, 2, 8, 256))


def port_settings():
    write("port_settings", "parallel-win2000", b"\3DriverType=\4\0\0\0\nDriverID=1\nPortDscp=LPT1\n"
          b"PrimaryInterface=\1\nSelectedScanner=Quiral\n")
    write("port_settings", "scsi-inquiry", b"\2DriverType=\2\nDriverID=3,1\n--inquiry\n"
          + bytes(8) + b"ORVEX   Quiral Scan 4100" + bytes(4))


if __name__ == "__main__":
    targets = {"triplets": triplets, "device": device, "records": records,
               "source_ini": source_ini, "monitor_ini": monitor_ini,
               "test_application": test_application, "port_settings": port_settings}
    for name in sys.argv[1:] or targets:
        targets[name]()

# Generates the main-dialog templates of ui/win32/qvuidl.rc: one design laid
# out for SCANBROOVA1 and scaled to the other four templates.
base = [
 # (kind, id, text, x, y, w, h, extra style)
 ("OWNER", 198, "", 4, 2, 95, 14, "WS_DISABLED"),
 ("OWNER", 199, "", 140, 2, 58, 18, "WS_DISABLED"),
 ("CTEXT", 110, "&Document Source", 2, 23, 62, 8, ""),
 ("COMBO", 111, "", 66, 21, 132, 60, "CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP"),
 ("PUSH", 112, "&Image Type", 4, 37, 60, 13, "WS_TABSTOP"),
 ("COMBO", 113, "", 66, 37, 132, 80, "CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP"),
 ("PUSH", 114, "D&estination", 4, 53, 60, 13, "WS_TABSTOP"),
 ("COMBO", 115, "", 66, 53, 132, 80, "CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP"),
 ("WFRAME", 102, "", 4, 68, 194, 44, ""),
 ("WFRAME", 104, "", 4, 112, 194, 16, ""),
 ("LTEXT", -1, "So&urce :", 7, 72, 30, 8, ""),
 ("LTEXT", -1, "W", 39, 72, 8, 8, ""),
 ("EDIT", 191, "", 47, 70, 40, 12, "ES_AUTOHSCROLL | WS_TABSTOP"),
 ("LTEXT", -1, "H", 90, 72, 8, 8, ""),
 ("EDIT", 192, "", 98, 70, 40, 12, "ES_AUTOHSCROLL | WS_TABSTOP"),
 ("COMBO", 138, "", 142, 70, 52, 60, "CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP"),
 ("LTEXT", -1, "&Target :", 7, 86, 30, 8, ""),
 ("LTEXT", -1, "W", 39, 86, 8, 8, ""),
 ("EDIT", 131, "", 47, 84, 40, 12, "ES_AUTOHSCROLL | WS_TABSTOP"),
 ("LTEXT", -1, "H", 90, 86, 8, 8, ""),
 ("EDIT", 136, "", 98, 84, 40, 12, "ES_AUTOHSCROLL | WS_TABSTOP"),
 ("OWNER", 197, "", 142, 83, 14, 14, "WS_TABSTOP"),
 ("LTEXT", 193, "inches", 160, 86, 34, 8, ""),
 ("LTEXT", 370, "Reso&lution :", 7, 100, 42, 8, ""),
 ("COMBO", 372, "", 50, 98, 50, 80, "CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP"),
 ("LTEXT", -1, "dpi", 102, 100, 14, 8, ""),
 ("RTEXT", 120, "", 118, 116, 76, 8, ""),
 ("LTEXT", -1, "Sc&ale :", 7, 116, 26, 8, ""),
 ("LTEXT", 194, "50", 34, 116, 12, 8, ""),
 ("SCROLL", 141, "", 47, 131, 82, 10, "SBS_HORZ | WS_TABSTOP"),
 ("LTEXT", 195, "200", 131, 132, 14, 8, ""),
 ("EDIT", 142, "", 150, 130, 30, 12, "ES_AUTOHSCROLL | WS_TABSTOP"),
 ("LTEXT", -1, "%", 184, 132, 8, 8, ""),
 ("CHECK", 125, "Unsharp &Mask", 7, 146, 80, 10, "WS_TABSTOP"),
 ("LINE", -1, "", 4, 159, 194, 1, ""),
 ("OWNER", 941, "", 6, 163, 24, 24, "WS_TABSTOP"),
 ("OWNER", 944, "", 34, 163, 24, 24, "WS_TABSTOP"),
 ("OWNER", 947, "", 62, 163, 24, 24, "WS_TABSTOP"),
 ("OWNER", 953, "", 90, 163, 24, 24, "WS_TABSTOP"),
 ("OWNER", 956, "", 118, 163, 24, 24, "WS_TABSTOP"),
 ("PUSH", 354, "&Reset", 150, 168, 46, 14, "WS_TABSTOP"),
 ("LINE", -1, "", 4, 191, 194, 1, ""),
 ("GROUP", -1, "&Preview", 4, 194, 88, 26, ""),
 ("OWNER", 184, "", 10, 203, 36, 15, "WS_TABSTOP"),
 ("OWNER", 186, "", 50, 203, 36, 15, "WS_TABSTOP"),
 ("OWNER", 174, "", 98, 196, 12, 12, "WS_DISABLED"),
 ("PUSH", 196, "Setti&ngs...", 112, 195, 86, 13, "WS_TABSTOP"),
 ("OWNER", 175, "", 98, 210, 12, 12, "WS_DISABLED"),
 ("PUSH", 180, "C&onfiguration...", 112, 209, 86, 13, "WS_TABSTOP"),
 ("LINE", -1, "", 4, 225, 194, 1, ""),
 ("OWNER", 171, "", 6, 230, 12, 12, "WS_DISABLED"),
 ("DEFPUSH", 1, "&Scan", 20, 229, 64, 15, "WS_TABSTOP"),
 ("OWNER", 176, "", 96, 230, 12, 12, "WS_DISABLED"),
 ("PUSH", 2, "&Close", 110, 229, 64, 15, "WS_TABSTOP"),
 ("OWNER", 373, "", 180, 229, 18, 15, "WS_TABSTOP"),
]
templates = [
 ("SCANBROOVA1", 406, 262, (206, 2), (19, 250, 384, 11)),
 ("SCANBROOVA1L", 391, 263, (204, 2), (25, 251, 360, 11)),
 ("SCANBROOVA2", 465, 327, (217, 2), (30, 311, 432, 14)),
 ("SCANBROOVA3", 510, 358, (245, 7), (22, 339, 483, 16)),
 ("SCANBROOVA3L", 487, 349, (246, 5), (24, 333, 462, 13)),
]
assert len(base) + 2 == 57
def ctl(kind, cid, text, x, y, w, h, extra):
    q = '"%s"' % text
    s = lambda st: (" | " + extra) if extra else ""
    if kind == "OWNER":
        return 'CONTROL "", %d, "BUTTON", BS_OWNERDRAW%s, %d, %d, %d, %d' % (cid, s(0), x, y, w, h)
    if kind in ("CTEXT", "LTEXT", "RTEXT"):
        return '%s %s, %d, %d, %d, %d, %d' % (kind, q, cid, x, y, w, h)
    if kind == "COMBO":
        return 'COMBOBOX %d, %d, %d, %d, %d, %s' % (cid, x, y, w, h, extra)
    if kind == "PUSH":
        return 'PUSHBUTTON %s, %d, %d, %d, %d, %d, %s' % (q, cid, x, y, w, h, extra)
    if kind == "DEFPUSH":
        return 'DEFPUSHBUTTON %s, %d, %d, %d, %d, %d, %s' % (q, cid, x, y, w, h, extra)
    if kind == "EDIT":
        return 'EDITTEXT %d, %d, %d, %d, %d, %s' % (cid, x, y, w, h, extra)
    if kind == "SCROLL":
        return 'SCROLLBAR %d, %d, %d, %d, %d, %s' % (cid, x, y, w, h, extra)
    if kind == "CHECK":
        return 'AUTOCHECKBOX %s, %d, %d, %d, %d, %d, %s' % (q, cid, x, y, w, h, extra)
    if kind == "WFRAME":
        return 'CONTROL "", %d, "STATIC", SS_WHITEFRAME | WS_BORDER, %d, %d, %d, %d' % (cid, x, y, w, h)
    if kind == "LINE":
        return 'CONTROL "", -1, "STATIC", SS_ETCHEDHORZ, %d, %d, %d, %d' % (x, y, w, h)
    if kind == "GROUP":
        return 'GROUPBOX %s, -1, %d, %d, %d, %d' % (q, x, y, w, h)
    raise Exception(kind)
out = []
for name, W, H, (ax, ay), (sx0, sy0, sw, sh) in templates:
    fx = ax / 206.0
    fy = sy0 / 250.0
    out.append('%s DIALOGEX 30, 40, %d, %d' % (name, W, H))
    out.append('STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX')
    out.append('CAPTION "ORVEX Quiral Scan FB"')
    out.append('FONT 8, "Helv"')
    out.append('BEGIN')
    for (k, cid, t, x, y, w, h, e) in base:
        out.append('  ' + ctl(k, cid, t, round(x * fx), round(y * fy), max(1, round(w * fx)) if k != "LINE" else round(w * fx), max(1, round(h * fy)) if k not in ("COMBO",) else h, e))
    out.append('  CONTROL "", 190, "STATIC", SS_LEFT | NOT WS_VISIBLE, %d, %d, 8, 8' % (ax, ay))
    out.append('  CONTROL "", 188, "STATIC", SS_BLACKFRAME, %d, %d, %d, %d' % (sx0, sy0, sw, sh))
    out.append('END')
    out.append('')
print("\n".join(out))

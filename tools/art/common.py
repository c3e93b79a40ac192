"""Shared helpers for the art generator: running ImageMagick, fonts, and the
two marks used everywhere (the suite's shield badge and the maker's logo)."""

import os
import subprocess

CONVERT = os.environ.get("CONVERT", "/usr/bin/convert")

_FONTS = "/usr/share/fonts/truetype/crosextra/"
FONT_REG = _FONTS + "Carlito-Regular.ttf"
FONT_BOLD = _FONTS + "Carlito-Bold.ttf"
FONT_ITALIC = _FONTS + "Carlito-Italic.ttf"
FONT_BOLD_ITALIC = _FONTS + "Carlito-BoldItalic.ttf"
FONT_DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def im(args):
    """Runs convert with the given arguments; fails loudly."""
    subprocess.run([CONVERT] + [str(a) for a in args], check=True)


def im_out(args):
    return subprocess.run([CONVERT] + [str(a) for a in args], check=True,
                          stdout=subprocess.PIPE).stdout


def text_size(font, size, text):
    w, h = im_out(["-font", font, "-pointsize", size, "label:" + text,
                   "-format", "%w %h", "info:"]).split()
    return int(w), int(h)


def rgba_pixels(path, w, h, extra=()):
    """Returns the picture as a list of rows of (r, g, b, a) tuples."""
    raw = im_out([path] + list(extra) + ["-resize", "%dx%d!" % (w, h), "-depth", "8", "rgba:-"])
    assert len(raw) == w * h * 4, (path, len(raw))
    return [[tuple(raw[(y * w + x) * 4:(y * w + x) * 4 + 4]) for x in range(w)]
            for y in range(h)]


# ---------------------------------------------------------------- the shield
# Designed on a 100 x 118 grid.
_SHIELD = [("M", 50, 3), ("C", 36, 12, 20, 15, 5, 15), ("L", 5, 58),
           ("C", 5, 86, 26, 104, 50, 115), ("C", 74, 104, 95, 86, 95, 58),
           ("L", 95, 15), ("C", 80, 15, 64, 12, 50, 3)]


def _shield_path(sx, sy, k=1.0, cx=50.0, cy=60.0, dy=0.0):
    out = []
    for seg in _SHIELD:
        op, pts = seg[0], seg[1:]
        coords = []
        for i in range(0, len(pts), 2):
            x = cx + (pts[i] - cx) * k
            y = cy + (pts[i + 1] - cy) * k + dy
            coords.append("%.2f,%.2f" % (x * sx, y * sy))
        out.append(op + " " + " ".join(coords))
    return "path '" + " ".join(out) + " Z'"


def shield(out, w, h, top, bottom, rim=(255, 255, 255), letter_colour=(255, 255, 255),
           outline=(90, 30, 0), letter=True, k=1):
    """The suite's badge: a rimmed shield with a bold "H", drawn at 4x and reduced.
    k is the picture's scale: w and h are already multiplied by it, and the
    outline grows with it."""
    S = 4
    cw, ch = w * S, h * S
    sx, sy = cw / 100.0, ch / 118.0
    outer = _shield_path(sx, sy)
    inner = _shield_path(sx, sy, k=0.80, dy=1.0)
    lw = max(1.0, 1.6 * S * min(w / k, 60) / 60.0) * k
    rgb = lambda c: "rgb(%d,%d,%d)" % c
    args = ["-size", "%dx%d" % (cw, ch), "xc:none",
            "-fill", rgb(rim), "-stroke", rgb(outline), "-strokewidth", "%.1f" % lw,
            "-draw", outer,
            # the coloured field inside the rim
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "white", "-stroke", "none",
            "-draw", inner,
            "(", "-size", "%dx%d" % (cw, ch), "gradient:%s-%s" % (rgb(top), rgb(bottom)), ")",
            "-compose", "SrcIn", "-composite",
            # a soft gloss over the upper left half of the field
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "rgba(255,255,255,0.30)",
            "-draw", "path 'M 0,0 L %d,0 L %d,%d L 0,%d Z'" % (cw, cw, int(ch * 0.30), int(ch * 0.62)),
            ")", "-compose", "Atop", "-composite",
            ")", "-compose", "over", "-composite"]
    if letter:
        # A geometric H, with a faint shadow below it.
        bars = [(31, 33, 43, 85), (57, 33, 69, 85), (41, 53, 59, 64)]
        for colour, off in (("rgba(80,20,0,0.45)", 2.0), (rgb(letter_colour), 0.0)):
            args += ["-fill", colour, "-stroke", "none"]
            for x0, y0, x1, y1 in bars:
                args += ["-draw", "rectangle %.1f,%.1f %.1f,%.1f" % (
                    x0 * sx + off, y0 * sy + off, x1 * sx + off, y1 * sy + off)]
    args += ["-filter", "Triangle", "-resize", "%dx%d!" % (w, h), out]
    im(args)


# ------------------------------------------------------------ the maker's logo
def _hexagon(cx, cy, r):
    import math
    pts = []
    for i in range(6):
        a = math.radians(60 * i - 90)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def halvex_mark(out, w, h, k=1):
    """Maker's logo: a hexagon split into an orange and a graphite half, over the
    lower-case wordmark "halvex" (the x in orange). w and h are pixels at
    scale k; the drawing is laid out in 1x units of S supersampled pixels."""
    S = 4 * k
    cw, ch = w * 4, h * 4
    cx, r = cw / 2.0, 15.5 * S
    cy = r + 1 * S
    hexa = _hexagon(cx, cy, r)
    # left half: vertices 3,4,5,0 (bottom, lower-left, upper-left, top)
    left = [hexa[3], hexa[4], hexa[5], hexa[0]]
    right = [hexa[0], hexa[1], hexa[2], hexa[3]]
    gap = 1.4 * S
    poly = lambda pts, dx: "polygon " + " ".join("%.1f,%.1f" % (x + dx, y) for x, y in pts)
    inner = _hexagon(cx, cy, r * 0.30)
    args = ["-size", "%dx%d" % (cw, ch), "xc:none",
            # orange half with its own gradient
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "white", "-draw", poly(left, -gap),
            "(", "-size", "%dx%d" % (cw, ch), "gradient:rgb(255,160,30)-rgb(220,70,0)", ")",
            "-compose", "SrcIn", "-composite", ")", "-compose", "over", "-composite",
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "white", "-draw", poly(right, gap),
            "(", "-size", "%dx%d" % (cw, ch), "gradient:rgb(92,94,104)-rgb(34,34,40)", ")",
            "-compose", "SrcIn", "-composite", ")", "-compose", "over", "-composite",
            # a hexagonal window through both halves
            "-fill", "rgba(255,255,255,0.95)", "-draw", poly(inner, 0),
            # wordmark
            "-font", FONT_BOLD, "-pointsize", 17 * S, "-gravity", "north",
            "-fill", "rgb(52,52,58)", "-annotate", "-%d+%d" % (5 * S, 29 * S), "halve",
            "-fill", "rgb(226,88,0)", "-annotate", "+%d+%d" % (int(17.5 * S), 29 * S), "x",
            "-gravity", "northwest",
            "-filter", "Triangle", "-resize", "%dx%d!" % (w, h), out]
    im(args)

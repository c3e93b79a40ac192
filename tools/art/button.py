"""The Download button: two 160 x 34 GIFs sharing one index stream.

The button is drawn once with ImageMagick, reduced to 127 colours by a small
median-cut quantiser, and written twice by our own GIF encoder: once with the
glossy blue palette and once with a darker, greyer palette for the hover state.
Index 0 is transparent and covers everything outside the rounded ends.
The 2x pair (download_*_2x.gif, 320 x 68) is drawn the same way at its own
size, over the 2x poster, with its own colour tables.
"""

import colorsys
import os

from common import FONT_BOLD, im, rgba_pixels
from gif import write_gif

W, H = 160, 34
COLOURS = 128          # size of the global colour table
TRANSPARENT = 0        # index of the see-through colour
SPOT = (512, 312)      # where the program puts the button on the poster


def draw(out, k=1):
    """Draws the button at k times its 1x size; S supersampled pixels per 1x pixel."""
    S = 4 * k
    cw, ch = W * S, H * S
    r = ch / 2.0
    pill = "roundrectangle 0,0 %d,%d %d,%d" % (cw - 1, ch - 1, r, r)
    inner = "roundrectangle %d,%d %d,%d %d,%d" % (S, S, cw - 1 - S, ch - 1 - S, r - S, r - S)
    gloss = "roundrectangle %d,%d %d,%d %d,%d" % (2 * S, 2 * S, cw - 1 - 2 * S, ch * 0.50,
                                                  r - 2 * S, (ch * 0.5 - 2 * S) / 2)
    cx, cy, cr = (W - 18) * S, ch / 2.0, 11.5 * S
    arrow = [(-6, -2.6), (0.5, -2.6), (0.5, -7), (7.5, 0), (0.5, 7), (0.5, 2.6), (-6, 2.6)]
    arrow_pts = " ".join("%.1f,%.1f" % (cx + x * S, cy + y * S) for x, y in arrow)
    args = ["-size", "%dx%d" % (cw, ch), "xc:none",
            # dark outline, then the blue body with a vertical gradient
            "-fill", "rgb(16,52,128)", "-draw", pill,
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "white", "-draw", inner,
            "(", "-size", "%dx%d" % (cw, ch), "gradient:rgb(64,150,245)-rgb(8,62,176)", ")",
            "-compose", "SrcIn", "-composite", ")", "-compose", "over", "-composite",
            # light rising from the lower edge
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "rgba(120,210,255,0.55)",
            "-draw", "ellipse %d,%d %d,%d 0,360" % (cw / 2, ch + 6 * S, cw * 0.42, 12 * S),
            "-blur", "0x%d" % (4 * S), "(", "-size", "%dx%d" % (cw, ch), "xc:none",
            "-fill", "white", "-draw", inner, ")", "-compose", "DstIn", "-composite", ")",
            "-compose", "over", "-composite",
            # glossy upper half
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "white", "-draw", gloss,
            "(", "-size", "%dx%d" % (cw, ch // 2),
            "gradient:rgba(255,255,255,0.70)-rgba(255,255,255,0.12)", "-background", "none", "-gravity", "north",
            "-extent", "%dx%d" % (cw, ch), "+gravity", ")",
            "-compose", "SrcIn", "-composite", ")", "-compose", "over", "-composite",
            # the caption, with a soft shadow
            "-font", FONT_BOLD, "-pointsize", 19 * S, "-gravity", "center",
            "-fill", "rgba(0,30,90,0.55)", "-annotate", "%+d%+d" % (-11 * S + S, S), "Download",
            "-fill", "white", "-annotate", "%+d%+d" % (-11 * S, 0), "Download",
            "+gravity",
            # the white disc holding a blue arrow
            "-fill", "rgba(0,30,90,0.35)", "-draw", "circle %.1f,%.1f %.1f,%.1f" % (cx, cy + S, cx + cr, cy + S),
            "-fill", "white", "-draw", "circle %.1f,%.1f %.1f,%.1f" % (cx, cy, cx + cr, cy),
            "(", "-size", "%dx%d" % (cw, ch), "xc:none", "-fill", "white", "-draw", "polygon " + arrow_pts,
            "(", "-size", "%dx%d" % (cw, ch), "gradient:rgb(40,140,250)-rgb(8,60,170)", ")",
            "-compose", "SrcIn", "-composite", ")", "-compose", "over", "-composite",
            "-filter", "Triangle", "-resize", "%dx%d!" % (W * k, H * k), out]
    im(args)


# ----------------------------------------------------------- quantiser
def median_cut(colours, n):
    """colours: list of (r, g, b) pixels; returns up to n representative colours."""
    counts = {}
    for c in colours:
        counts[c] = counts.get(c, 0) + 1
    boxes = [sorted(counts.items())]
    while len(boxes) < n:
        best, best_score, best_ch = None, 0, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            weight = sum(k for _, k in box)
            for ch in range(3):
                vals = [c[ch] for c, _ in box]
                score = (max(vals) - min(vals)) * weight ** 0.5
                if score > best_score:
                    best, best_score, best_ch = i, score, ch
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda e: e[0][best_ch])
        half = sum(k for _, k in box) / 2.0
        acc, cut = 0, 1
        for j, (_, k) in enumerate(box):
            acc += k
            if acc >= half:
                cut = j + 1
                break
        # keep both halves non-empty and equal channel values on one side
        cut = min(max(cut, 1), len(box) - 1)
        while cut < len(box) - 1 and box[cut][0][best_ch] == box[cut - 1][0][best_ch]:
            cut += 1
        while cut > 1 and box[cut][0][best_ch] == box[cut - 1][0][best_ch]:
            cut -= 1
        boxes += [box[:cut], box[cut:]]
    pal = []
    for box in boxes:
        weight = sum(k for _, k in box)
        pal.append(tuple(int(round(sum(c[i] * k for c, k in box) / weight)) for i in range(3)))
    return sorted(set(pal), key=lambda c: (sum(c), c))


def nearest(pal, c):
    return min(range(len(pal)), key=lambda i: (pal[i][0] - c[0]) ** 2 * 3 +
               (pal[i][1] - c[1]) ** 2 * 4 + (pal[i][2] - c[2]) ** 2 * 2)


def refine(pal, colours, rounds=4):
    """A few k-means rounds: move each entry to the mean of the pixels it serves."""
    for _ in range(rounds):
        sums = {}
        memo = {}
        for c in colours:
            i = memo.get(c)
            if i is None:
                i = memo[c] = nearest(pal, c)
            s = sums.setdefault(i, [0, 0, 0, 0])
            for k in range(3):
                s[k] += c[k]
            s[3] += 1
        pal = sorted(set(tuple(int(round(s[k] / s[3])) for k in range(3)) for s in sums.values()),
                     key=lambda c: (sum(c), c))
    return pal


def hover_colour(c):
    """Darker, greyer version of a button colour; whites stay nearly white."""
    h, l, s = colorsys.rgb_to_hls(*(v / 255.0 for v in c))
    if s * min(l, 1 - l) * 2 > 0.08:           # a real blue: grey it and darken it
        s *= 0.42
        l *= 0.74
    else:                                       # white caption / disc: just a touch dimmer
        l *= 0.94
    return tuple(int(round(v * 255)) for v in colorsys.hls_to_rgb(h, l, s))


def build(outdir, tmp, poster_png, k=1):
    """Writes the pair at scale k over the poster drawn at the same scale."""
    w, h = W * k, H * k
    src = os.path.join(tmp, "button%d.png" % k)
    draw(src, k)
    px = rgba_pixels(src, w, h)
    under = rgba_pixels(poster_png, w, h,
                        extra=["-crop", "%dx%d+%d+%d" % (w, h, SPOT[0] * k, SPOT[1] * k), "+repage"])
    flat, solid = [], []
    for y in range(h):
        for x in range(w):
            r, g, b, a = px[y][x]
            if a < 128:
                flat.append(None)
                continue
            # blend the soft rim with what lies beneath it on the poster
            ur, ug, ub, _ = under[y][x]
            f = a / 255.0
            c = tuple(int(round(v * f + u * (1 - f))) for v, u in zip((r, g, b), (ur, ug, ub)))
            flat.append(c)
            solid.append(c)
    pal = refine(median_cut(solid, COLOURS - 1), solid)
    cache = {}
    indices = []
    for c in flat:
        if c is None:
            indices.append(TRANSPARENT)
            continue
        if c not in cache:
            cache[c] = nearest(pal, c) + 1
        indices.append(cache[c])
    normal = [(255, 128, 0)] + pal
    hover = [(255, 128, 0)] + [hover_colour(c) for c in pal]
    while len(normal) < COLOURS:
        normal.append((0, 0, 0))
        hover.append((0, 0, 0))
    suffix = "" if k == 1 else "_%dx" % k
    write_gif(os.path.join(outdir, "form", "download_normal%s.gif" % suffix), w, h, normal, indices,
              TRANSPARENT)
    write_gif(os.path.join(outdir, "form", "download_highlight%s.gif" % suffix), w, h, hover, indices,
              TRANSPARENT)
    return indices, normal, hover

"""Checks the generated art against what the launcher expects of it.

Usage: python3 tools/art/check_art.py [repo-root]   (exit status 1 on any fault)
"""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import CONVERT, rgba_pixels  # noqa: E402
from gif import read_gif  # noqa: E402

FAULTS = []


def check(ok, what):
    print(("ok    " if ok else "FAULT ") + what)
    if not ok:
        FAULTS.append(what)


def identify(path, fmt):
    return subprocess.run(["identify", "-format", fmt, path], check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def verbose(path):
    out = subprocess.run(["identify", "-verbose", path], check=True,
                         stdout=subprocess.PIPE).stdout.decode()
    fields = {}
    for line in out.splitlines():
        if ":" in line and line.startswith("  ") and not line.startswith("    "):
            k, v = line.strip().split(":", 1)
            fields[k.strip()] = v.strip()
    return fields


def jpeg_frame(path):
    """Returns (sof marker, components, width, height) from the JPEG's frame header."""
    d = open(path, "rb").read()
    assert d[:2] == b"\xff\xd8"
    pos = 2
    while pos < len(d):
        marker = d[pos + 1]
        length = struct.unpack(">H", d[pos + 2:pos + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", d[pos + 5:pos + 9])
            return marker, d[pos + 9], w, h
        pos += 2 + length
    raise ValueError("no frame header in " + path)


def check_jpeg(path, w, h, progressive):
    marker, comps, jw, jh = jpeg_frame(path)
    v = verbose(path)
    name = os.path.relpath(path, ROOT)
    check((jw, jh) == (w, h), "%s is %dx%d" % (name, jw, jh))
    check(comps == 3, "%s has %d colour components" % (name, comps))
    check(marker == (0xC2 if progressive else 0xC0),
          "%s is %s (SOF%d, identify: interlace %s, %s, quality %s)"
          % (name, "progressive" if progressive else "baseline", marker - 0xC0,
             v.get("Interlace"), v.get("Colorspace"), v.get("Quality")))


def mean_abs_dev(px, box, colour):
    x0, y0, x1, y1 = box
    worst = 0
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            worst = max(worst, max(abs(a - b) for a, b in zip(px[y][x][:3], colour)))
    return worst


def check_poster():
    path = os.path.join(ROOT, "art/form/background.jpg")
    check_jpeg(path, 740, 357, progressive=False)
    size = os.path.getsize(path)
    check(80000 <= size <= 160000, "background.jpg is %d bytes" % size)
    px = rgba_pixels(path, 740, 357)
    dev = mean_abs_dev(px, (11, 336, 23, 349), (255, 128, 0))
    check(dev <= 8, "check-box ground is plain orange (largest channel difference %d)" % dev)
    # The caption beside the check box: light pixels in the bottom-left strip.
    pts = [(x, y) for y in range(330, 357) for x in range(24, 240) if min(px[y][x][:3]) > 200]
    if pts:
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        mid = (min(ys) + max(ys)) / 2.0
        check(26 <= min(xs) <= 30 and 341.5 <= mid <= 344.5,
              "caption starts at x=%d, centred on y=%.1f" % (min(xs), mid))
    else:
        check(False, "caption beside the check box found")
    # Nothing dark (text) where the program draws the Download button.
    dark = min(sum(px[y][x][:3]) / 3.0 for y in range(312, 346) for x in range(512, 672))
    check(dark > 120, "button area holds no text (darkest pixel %.0f)" % dark)
    # The maker's logo lies inside its hot spot: its dark and orange pixels are
    # there, and the ring around the hot spot is background only.
    inside = sum(1 for y in range(24, 74) for x in range(608, 682) if sum(px[y][x][:3]) < 300)
    ring = [(x, y) for y in range(14, 84) for x in range(596, 694)
            if not (608 <= x <= 681 and 24 <= y <= 73) and sum(px[y][x][:3]) < 500]
    check(inside > 150 and not ring,
          "logo inside x 608..681, y 24..73 (%d dark pixels in, %d outside)" % (inside, len(ring)))


def check_buttons():
    a = os.path.join(ROOT, "art/form/download_normal.gif")
    b = os.path.join(ROOT, "art/form/download_highlight.gif")
    ga, gb = read_gif(a), read_gif(b)
    for name, g in (("normal", ga), ("highlight", gb)):
        check(g["version"] in ("GIF87a", "GIF89a") and g["images"] == 1,
              "%s: %s with %d image" % (name, g["version"], g["images"]))
        check((g["width"], g["height"]) == (160, 34), "%s: %dx%d" % (name, g["width"], g["height"]))
        check(len(g["palette"]) == 128, "%s: global colour table of %d" % (name, len(g["palette"])))
        check(g["transparent"] is not None, "%s: transparent index %s" % (name, g["transparent"]))
    check(ga["indices"] == gb["indices"], "both buttons share the same index stream")
    check(ga["transparent"] == gb["transparent"], "both buttons share the transparent index")
    check(ga["palette"] != gb["palette"], "the colour tables differ")
    t, idx = ga["transparent"], ga["indices"]
    at = lambda x, y: idx[y * 160 + x]
    check(all(at(x, y) == t for x, y in ((0, 0), (159, 0), (0, 33), (159, 33), (2, 2), (157, 31))),
          "corners outside the rounded ends are transparent")
    check(all(at(x, 17) != t for x in range(1, 159)) and all(at(80, y) != t for y in range(34)),
          "the body of the button is opaque")
    # ImageMagick's decoder must see the same colours ours does.
    for path, g in ((a, ga), (b, gb)):
        raw = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        same = True
        for i, k in enumerate(g["indices"]):
            r, gg, bb, al = raw[4 * i:4 * i + 4]
            if k == g["transparent"]:
                same &= al == 0
            else:
                same &= (r, gg, bb, al) == g["palette"][k] + (255,)
        check(same, "ImageMagick decodes %s to the same pixels" % os.path.basename(path))
    # the hover palette is darker and less saturated on the blue body
    k = at(40, 26)
    na, nb = ga["palette"][k], gb["palette"][k]
    check(sum(nb) < sum(na) and (max(nb) - min(nb)) < (max(na) - min(na)),
          "hover blue %s is darker and greyer than %s" % (nb, na))


def read_icon_dir(path):
    d = open(path, "rb").read()
    reserved, kind, count = struct.unpack("<HHH", d[:6])
    entries = []
    for i in range(count):
        w, h, ncol, _, a, b, size, off = struct.unpack("<BBBBHHII", d[6 + 16 * i:22 + 16 * i])
        hdr = struct.unpack("<IiiHHIIiiII", d[off:off + 40])
        entries.append(dict(w=w or 256, h=h or 256, ncol=ncol, a=a, b=b, size=size, off=off,
                            bih_size=hdr[0], bih_w=hdr[1], bih_h=hdr[2], bpp=hdr[4],
                            fits=off + size <= len(d)))
    return kind, entries, d


def mask_bit(d, e, x, y):
    """AND-mask bit of pixel (x, y) (y from the top) of a BMP-in-ICO entry."""
    w, h, bpp = e["bih_w"], e["bih_h"] // 2, e["bpp"]
    pal = (1 << bpp) * 4 if bpp <= 8 else 0
    xor_stride = ((w * bpp + 31) // 32) * 4
    and_stride = ((w + 31) // 32) * 4
    base = e["off"] + 40 + pal + xor_stride * h
    row = base + and_stride * (h - 1 - y)
    return (d[row + (x >> 3)] >> (7 - (x & 7))) & 1


def check_icons():
    kind, es, d = read_icon_dir(os.path.join(ROOT, "art/form/hand.cur"))
    e = es[0]
    check(kind == 2 and len(es) == 1, "hand.cur is a cursor with one image")
    check((e["w"], e["h"], e["bih_w"], e["bih_h"], e["bpp"], e["ncol"]) == (32, 32, 32, 64, 4, 16),
          "hand.cur: 32x32, 4 bits per pixel, 16 colours")
    check((e["a"], e["b"]) == (12, 1), "hand.cur hot spot at (%d, %d)" % (e["a"], e["b"]))
    check(mask_bit(d, e, 12, 1) == 0 and mask_bit(d, e, 12, 0) == 1 and mask_bit(d, e, 0, 0) == 1,
          "hot spot is the opaque fingertip with clear pixels above it")
    check(e["fits"], "hand.cur image lies within the file")

    kind, es, d = read_icon_dir(os.path.join(ROOT, "art/form/window.ico"))
    check(kind == 1 and [(e["w"], e["h"]) for e in es] == [(32, 32), (16, 16)],
          "window.ico holds 32x32 and 16x16")
    check(all(e["bpp"] == 4 and e["ncol"] == 16 and e["b"] == 4 and e["fits"] for e in es),
          "window.ico images are 16-colour (4 bpp) with masks")

    kind, es, d = read_icon_dir(os.path.join(ROOT, "art/program.ico"))
    check(kind == 1 and [e["w"] for e in es] == [48, 32, 24, 16], "program.ico holds 48, 32, 24, 16")
    check(all(e["bpp"] == 32 and e["b"] == 32 and e["fits"] for e in es), "program.ico images are 32-bit")
    check(all(mask_bit(d, e, 0, 0) == 1 and mask_bit(d, e, e["w"] // 2, e["w"] // 2) == 0 for e in es),
          "program.ico corners are transparent, centres opaque")
    for name, n in (("hand.png", 32), ("window.png", 32)):
        got = identify(os.path.join(ROOT, "art/form", name), "%w %h %[channels]")
        check(got.startswith("%d %d" % (n, n)) and "a" in got.split()[-1], "%s: %s" % (name, got))


def check_exit():
    check_jpeg(os.path.join(ROOT, "art/form/exit.jpg"), 109, 56, progressive=True)
    check_jpeg(os.path.join(ROOT, "art/medium/Lumar/Btn11.jpg"), 109, 56, progressive=False)
    check_jpeg(os.path.join(ROOT, "art/medium/Lumar/Clk11.jpg"), 109, 56, progressive=False)
    n = rgba_pixels(os.path.join(ROOT, "art/medium/Lumar/Btn11.jpg"), 109, 56)
    c = rgba_pixels(os.path.join(ROOT, "art/medium/Lumar/Clk11.jpg"), 109, 56)
    mean = lambda px: sum(sum(p[:3]) for row in px for p in row) / (3.0 * 109 * 56)
    check(mean(c) > mean(n) + 15, "Clk11 is brighter (%.0f vs %.0f)" % (mean(c), mean(n)))


ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

if __name__ == "__main__":
    check_poster()
    check_buttons()
    check_exit()
    check_icons()
    print("%d fault(s)" % len(FAULTS))
    sys.exit(1 if FAULTS else 0)

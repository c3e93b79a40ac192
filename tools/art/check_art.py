"""Checks the generated art against what the launcher expects of it and
against art/catalog.txt: every file there, at 1x and exactly twice that at 2x.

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


def read_catalog(path):
    """Rows of art/catalog.txt as dicts (see the file's head for the columns)."""
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) not in (6, 8):
                raise ValueError("%s:%d: %d columns" % (path, number, len(fields)))
            kind, name, one, two, w, h = fields[:6]
            hot = tuple(int(v) for v in fields[6:8]) or None
            rows.append(dict(kind=kind, name=name, files={1: one, 2: None if two == "-" else two},
                             w=int(w), h=int(h), hot=hot))
    return rows


def png_header(d):
    """(width, height, colour type) of a PNG, or None."""
    if d[:8] != b"\x89PNG\r\n\x1a\n" or d[12:16] != b"IHDR":
        return None
    w, h, _, colour = struct.unpack(">IIBB", d[16:26])
    return w, h, colour


def picture_size(path):
    """(format, width, height) read from the file's own header."""
    d = open(path, "rb").read()
    if d[:2] == b"\xff\xd8":
        _, _, w, h = jpeg_frame(path)
        return "jpeg", w, h
    if d[:6] in (b"GIF87a", b"GIF89a"):
        return "gif", *struct.unpack("<HH", d[6:10])
    png = png_header(d)
    if png:
        return "png", png[0], png[1]
    return "unknown", 0, 0


FORMAT_OF = {".jpg": "jpeg", ".gif": "gif", ".png": "png"}


def check_catalog():
    """Every row: the files exist, hold the format their names say, are the
    catalog's size at 1x and exactly twice it at 2x, and the 2x file is
    named NAME_2x.EXT beside the 1x one; a pointer's cursor matches its PNG."""
    rows = read_catalog(os.path.join(ROOT, "art/catalog.txt"))
    names = [r["name"] for r in rows]
    check(len(set(names)) == len(names), "catalog names are unique")
    kinds = {"picture", "icon", "pointer", "medium"}
    for r in rows:
        check(r["kind"] in kinds, "%s: kind %s" % (r["name"], r["kind"]))
        check((r["kind"] == "pointer") == (r["hot"] is not None),
              "%s: a hot spot exactly when it is a pointer" % r["name"])
        one, two = r["files"][1], r["files"][2]
        if two is not None:
            stem, ext = os.path.splitext(one)
            check(two == stem + "_2x" + ext, "%s: 2x file %s sits beside %s" % (r["name"], two, one))
        for k, rel in r["files"].items():
            if rel is None:
                continue
            path = os.path.join(ROOT, "art", rel)
            if not os.path.isfile(path):
                check(False, "%s exists" % rel)
                continue
            fmt, w, h = picture_size(path)
            want = FORMAT_OF.get(os.path.splitext(rel)[1])
            check(fmt == want, "%s is %s (%s by its name)" % (rel, fmt, want))
            check((w, h) == (r["w"] * k, r["h"] * k),
                  "%s is %dx%d, %dx the catalog's %dx%d" % (rel, w, h, k, r["w"], r["h"]))
            if fmt == "png" and r["kind"] in ("icon", "pointer"):
                check(png_header(open(path, "rb").read())[2] == 6, "%s is RGBA" % rel)
            if r["kind"] == "pointer":
                cur = os.path.splitext(path)[0] + ".cur"
                check_cursor(cur, r["w"] * k, (r["hot"][0] * k, r["hot"][1] * k))
    return rows


def check_cursor(path, size, hot):
    name = os.path.relpath(path, ROOT)
    if not os.path.isfile(path):
        check(False, "%s exists" % name)
        return
    kind, es, d = read_icon_dir(path)
    e = es[0]
    check(kind == 2 and len(es) == 1, "%s is a cursor with one image" % name)
    check((e["w"], e["h"], e["bih_w"], e["bih_h"], e["bpp"], e["ncol"]) ==
          (size, size, size, 2 * size, 4, 16),
          "%s: %dx%d, 4 bits per pixel, 16 colours" % (name, size, size))
    check((e["a"], e["b"]) == hot, "%s hot spot at (%d, %d), want %s" % (name, e["a"], e["b"], hot))
    x, y = hot
    check(mask_bit(d, e, x, y) == 0 and mask_bit(d, e, x, y - 1) == 1 and mask_bit(d, e, 0, 0) == 1,
          "%s: hot spot is the opaque fingertip with clear pixels above it" % name)
    check(e["fits"], "%s image lies within the file" % name)


def mean_abs_dev(px, box, colour):
    x0, y0, x1, y1 = box
    worst = 0
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            worst = max(worst, max(abs(a - b) for a, b in zip(px[y][x][:3], colour)))
    return worst


def check_poster(k):
    """The poster at scale k: places are 1x pixels times k."""
    name = "background.jpg" if k == 1 else "background_%dx.jpg" % k
    path = os.path.join(ROOT, "art/form", name)
    check_jpeg(path, 740 * k, 357 * k, progressive=False)
    size = os.path.getsize(path)
    low, high = {1: (80000, 160000), 2: (120000, 320000)}[k]
    check(low <= size <= high, "%s is %d bytes" % (name, size))
    px = rgba_pixels(path, 740 * k, 357 * k)
    r = lambda a, b: range(a * k, (b + 1) * k)   # 1x pixels a..b inclusive
    dev = mean_abs_dev(px, (11 * k, 336 * k, 24 * k - 1, 350 * k - 1), (255, 128, 0))
    check(dev <= 8, "%s: check-box ground is plain orange (largest channel difference %d)" % (name, dev))
    # The caption beside the check box: light pixels in the bottom-left strip.
    pts = [(x, y) for y in r(330, 356) for x in r(24, 239) if min(px[y][x][:3]) > 200]
    if pts:
        xs, ys = [p[0] / k for p in pts], [p[1] for p in pts]
        mid = ((min(ys) + max(ys) + 1) / 2.0) / k - 0.5
        check(26 <= min(xs) <= 30 and 341.5 <= mid <= 344.5,
              "%s: caption starts at x=%.1f, centred on y=%.1f (1x pixels)" % (name, min(xs), mid))
    else:
        check(False, "%s: caption beside the check box found" % name)
    # Nothing dark (text) where the program draws the Download button.
    dark = min(sum(px[y][x][:3]) / 3.0 for y in r(312, 345) for x in r(512, 671))
    check(dark > 120, "%s: button area holds no text (darkest pixel %.0f)" % (name, dark))
    # The maker's logo lies inside its hot spot: its dark and orange pixels are
    # there, and the ring around the hot spot is background only.
    inside = sum(1 for y in r(24, 73) for x in r(608, 681) if sum(px[y][x][:3]) < 300)
    ring = [(x, y) for y in r(14, 83) for x in r(596, 693)
            if not (608 * k <= x < 682 * k and 24 * k <= y < 74 * k) and sum(px[y][x][:3]) < 500]
    check(inside > 150 * k * k and not ring,
          "%s: logo inside x 608..681, y 24..73 (%d dark pixels in, %d outside)"
          % (name, inside, len(ring)))


def check_buttons(k):
    suffix = "" if k == 1 else "_%dx" % k
    a = os.path.join(ROOT, "art/form/download_normal%s.gif" % suffix)
    b = os.path.join(ROOT, "art/form/download_highlight%s.gif" % suffix)
    ga, gb = read_gif(a), read_gif(b)
    W, H = 160 * k, 34 * k
    for name, g in (("normal" + suffix, ga), ("highlight" + suffix, gb)):
        check(g["version"] in ("GIF87a", "GIF89a") and g["images"] == 1,
              "%s: %s with %d image" % (name, g["version"], g["images"]))
        check((g["width"], g["height"]) == (W, H), "%s: %dx%d" % (name, g["width"], g["height"]))
        check(len(g["palette"]) == 128, "%s: global colour table of %d" % (name, len(g["palette"])))
        check(g["transparent"] is not None, "%s: transparent index %s" % (name, g["transparent"]))
    check(ga["indices"] == gb["indices"], "%s: both buttons share the same index stream" % suffix)
    check(ga["transparent"] == gb["transparent"], "%s: both buttons share the transparent index" % suffix)
    check(ga["palette"] != gb["palette"], "%s: the colour tables differ" % suffix)
    t, idx = ga["transparent"], ga["indices"]
    at = lambda x, y: idx[y * W + x]
    corners = [(x * k + dx, y * k + dy) for x, y in ((0, 0), (159, 0), (0, 33), (159, 33), (2, 2), (157, 31))
               for dx in range(k) for dy in range(k)]
    check(all(at(x, y) == t for x, y in corners),
          "%s: corners outside the rounded ends are transparent" % suffix)
    check(all(at(x, H // 2) != t for x in range(k, W - k)) and all(at(W // 2, y) != t for y in range(H)),
          "%s: the body of the button is opaque" % suffix)
    # ImageMagick's decoder must see the same colours ours does.
    for path, g in ((a, ga), (b, gb)):
        raw = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        same = True
        for n, index in enumerate(g["indices"]):
            r, gg, bb, al = raw[4 * n:4 * n + 4]
            if index == g["transparent"]:
                same &= al == 0
            else:
                same &= (r, gg, bb, al) == g["palette"][index] + (255,)
        check(same, "ImageMagick decodes %s to the same pixels" % os.path.basename(path))
    # the hover palette is darker and less saturated on the blue body
    i = at(40 * k, 26 * k)
    na, nb = ga["palette"][i], gb["palette"][i]
    check(sum(nb) < sum(na) and (max(nb) - min(nb)) < (max(na) - min(na)),
          "hover blue %s is darker and greyer than %s" % (nb, na))


def read_icon_dir(path):
    d = open(path, "rb").read()
    reserved, kind, count = struct.unpack("<HHH", d[:6])
    entries = []
    for i in range(count):
        w, h, ncol, _, a, b, size, off = struct.unpack("<BBBBHHII", d[6 + 16 * i:22 + 16 * i])
        e = dict(w=w or 256, h=h or 256, ncol=ncol, a=a, b=b, size=size, off=off,
                 fits=off + size <= len(d), png=png_header(d[off:off + size]))
        if e["png"] is None:
            hdr = struct.unpack("<IiiHHIIiiII", d[off:off + 40])
            e.update(bih_size=hdr[0], bih_w=hdr[1], bih_h=hdr[2], bpp=hdr[4])
        entries.append(e)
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


def check_png_entries(name, es, d):
    """The 256 x 256 images are PNG (as Vista and later read them), RGBA, with
    a transparent corner and an opaque centre; the smaller ones are BMP."""
    for e in es:
        if e["w"] != 256:
            check(e["png"] is None, "%s: the %d image is a BMP" % (name, e["w"]))
            continue
        check(e["png"] == (256, 256, 6) and e["fits"], "%s: the 256 image is an RGBA PNG" % name)
        tmp = os.path.join(os.environ.get("TMPDIR", "/tmp"), "check_art_%d.png" % os.getpid())
        with open(tmp, "wb") as f:
            f.write(d[e["off"]:e["off"] + e["size"]])
        px = rgba_pixels(tmp, 256, 256)
        os.unlink(tmp)
        check(px[0][0][3] == 0 and px[128][128][3] == 255,
              "%s: the 256 image is clear in the corner, opaque in the centre" % name)


def check_icons():
    kind, es, d = read_icon_dir(os.path.join(ROOT, "art/form/window.ico"))
    check(kind == 1 and [(e["w"], e["h"]) for e in es] == [(256, 256), (48, 48), (32, 32), (16, 16)],
          "window.ico holds 256, 48, 32 and 16")
    small = [e for e in es if e["w"] != 256]
    check(all(e["bpp"] == 4 and e["ncol"] == 16 and e["b"] == 4 and e["fits"] for e in small),
          "window.ico's 48, 32 and 16 are 16-colour (4 bpp) with masks")
    check_png_entries("window.ico", es, d)

    kind, es, d = read_icon_dir(os.path.join(ROOT, "art/program.ico"))
    check(kind == 1 and [e["w"] for e in es] == [256, 48, 32, 24, 16],
          "program.ico holds 256, 48, 32, 24, 16")
    small = [e for e in es if e["w"] != 256]
    check(all(e["bpp"] == 32 and e["b"] == 32 and e["fits"] for e in small),
          "program.ico's BMP images are 32-bit")
    check(all(mask_bit(d, e, 0, 0) == 1 and mask_bit(d, e, e["w"] // 2, e["w"] // 2) == 0 for e in small),
          "program.ico corners are transparent, centres opaque")
    check_png_entries("program.ico", es, d)


def check_exit(k):
    suffix = "" if k == 1 else "_%dx" % k
    W, H = 109 * k, 56 * k
    check_jpeg(os.path.join(ROOT, "art/form/exit%s.jpg" % suffix), W, H, progressive=True)
    check_jpeg(os.path.join(ROOT, "art/medium/Lumar/Btn11%s.jpg" % suffix), W, H, progressive=False)
    check_jpeg(os.path.join(ROOT, "art/medium/Lumar/Clk11%s.jpg" % suffix), W, H, progressive=False)
    n = rgba_pixels(os.path.join(ROOT, "art/medium/Lumar/Btn11%s.jpg" % suffix), W, H)
    c = rgba_pixels(os.path.join(ROOT, "art/medium/Lumar/Clk11%s.jpg" % suffix), W, H)
    mean = lambda px: sum(sum(p[:3]) for row in px for p in row) / (3.0 * W * H)
    check(mean(c) > mean(n) + 15, "Clk11%s is brighter (%.0f vs %.0f)" % (suffix, mean(c), mean(n)))


ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

if __name__ == "__main__":
    check_catalog()
    for scale in (1, 2):
        check_poster(scale)
        check_buttons(scale)
        check_exit(scale)
    check_icons()
    print("%d fault(s)" % len(FAULTS))
    sys.exit(1 if FAULTS else 0)

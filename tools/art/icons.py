"""Cursor and icon files, written by hand (stdlib only):

  form/hand.cur / hand.png          pointing hand, 32x32, 16 colours, hot spot (12, 1)
  form/hand_2x.cur / hand_2x.png    the same hand at 64x64, hot spot (24, 2), outline 1 px
  form/window.ico                   grey floppy disk: 256 (PNG), 48, 32, 16 (16 colours)
  form/window.png, window_2x.png    the disk at 32 and 64 for the Linux window,
  form/window_16/48/256.png         and at the icon sizes 16, 48 and 256
  program.ico                       the suite's shield badge: 256 (PNG), 48/32/24/16 32-bit BGRA
"""

import os
import struct
import zlib

from common import im, rgba_pixels, shield

# ------------------------------------------------------------------ writers


def _bmp_header(w, h, bpp, colours, image_bytes):
    # Height counts the colour bitmap and the AND mask together.
    return struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, bpp, 0, image_bytes, 0, 0, colours, 0)


def _and_mask(w, h, opaque):
    """opaque(x, y) -> bool. Rows bottom-up, 1 bit per pixel, 1 = see-through."""
    stride = ((w + 31) // 32) * 4
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if not opaque(x, y):
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return bytes(out)


def dib_4bpp(indices, w, h, palette, transparent):
    """BMP-in-ICO/CUR body: 4-bit colours plus AND mask; `transparent` is the
    index whose pixels are masked out (their colour bits are written as 0)."""
    assert len(palette) == 16
    stride = ((w * 4 + 31) // 32) * 4
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            i = indices[y][x]
            if i == transparent:
                i = 0
            row[x >> 1] |= i << (4 if x % 2 == 0 else 0)
        xor += row
    mask = _and_mask(w, h, lambda x, y: indices[y][x] != transparent)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return _bmp_header(w, h, 4, 16, len(xor) + len(mask)) + pal + bytes(xor) + mask


def dib_32bpp(pixels, w, h):
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = pixels[y][x]
            xor += bytes((b, g, r, a))
    mask = _and_mask(w, h, lambda x, y: pixels[y][x][3] > 0)
    return _bmp_header(w, h, 32, 0, len(xor) + len(mask)) + bytes(xor) + mask


def write_icon_file(path, images, kind=1, hotspot=(0, 0)):
    """images: list of (w, h, colour_count, bpp, dib). kind 1 = icon, 2 = cursor.
    A dib may be PNG bytes instead (the 256 x 256 images, as Vista reads them)."""
    out = bytearray(struct.pack("<HHH", 0, kind, len(images)))
    offset = 6 + 16 * len(images)
    body = bytearray()
    for w, h, ncol, bpp, dib in images:
        if kind == 2:
            a, b = hotspot
        else:
            a, b = 1, bpp
        out += struct.pack("<BBBBHHII", w % 256, h % 256, ncol % 256, 0, a, b,
                           len(dib), offset + len(body))
        body += dib
    with open(path, "wb") as f:
        f.write(bytes(out + body))


def write_png(path, pixels):
    with open(path, "wb") as f:
        f.write(png_bytes(pixels))


def png_bytes(pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def to_rgba(indices, palette, transparent):
    return [[(0, 0, 0, 0) if i == transparent else tuple(palette[i]) + (255,) for i in row]
            for row in indices]


def from_ascii(rows, legend, w, h):
    assert len(rows) == h, len(rows)
    out = []
    for r in rows:
        assert len(r) == w, (r, len(r))
        out.append([legend[c] for c in r])
    return out


# ------------------------------------------------------------------ the hand
HAND_HOTSPOT = (12, 1)
HAND_PALETTE = [(0, 0, 0), (255, 255, 255), (196, 196, 204), (30, 96, 210),
                (120, 176, 245), (14, 52, 140)] + [(0, 0, 0)] * 10
HAND_TRANSPARENT = 15
HAND = [
    "................................",
    "...........KKK..................",
    "..........KWWWK.................",
    ".........KWWWWGK................",
    ".........KWWWWGK................",
    ".........KWWWWGK................",
    ".........KWWWWGK................",
    ".........KWWWWGK................",
    ".........KWWWWGK................",
    ".........KWWWWGKKKK.............",
    ".........KWWWWGKWWWK............",
    ".........KWWWWGKWWGKKKK.........",
    ".........KWWWWGKWWGKWWWKKK......",
    ".........KWWWWWKWWGKWWGKWWK.....",
    "...KKK...KWWWWWKWWWKWWGKWWGK....",
    "..KWWWK..KWWWWWGWWWGWWWGWWGK....",
    "..KWWWWK.KWWWWWWWWWWWWWWWWWK....",
    "...KWWWWKKWWWWWWWWWWWWWWWWWK....",
    "....KWWWWKWWWWWWWWWWWWWWWWWK....",
    ".....KWWWWWWWWWWWWWWWWWWWWWK....",
    "......KWWWWWWWWWWWWWWWWWWWGK....",
    ".......KWWWWWWWWWWWWWWWWWWGK....",
    "........KWWWWWWWWWWWWWWWWGK.....",
    ".........KWWWWWWWWWWWWWWWGK.....",
    "..........KWWWWWWWWWWWWWGK......",
    "..........KKKKKKKKKKKKKKKK......",
    "..........KBLLLBBBBBBBBBBK......",
    "..........KBLLBBBBBBBBBBbK......",
    "..........KBBBBBBBBBBBBbbK......",
    "..........KbbbbbbbbbbbbbbK......",
    "..........KKKKKKKKKKKKKKKK......",
    "................................",
]
HAND_LEGEND = {".": 15, "K": 0, "W": 1, "G": 2, "B": 3, "L": 4, "b": 5}


def hand_2x(idx):
    """The hand at 64 x 64 with its outline kept one pixel wide: each 1x
    pixel becomes four, and of an outline pixel only the quarters that face
    the outside (or, on a line between two colours, its lower or right half)
    stay black; the others take the colour they face."""
    K, T = HAND_LEGEND["K"], HAND_TRANSPARENT
    cell = lambda x, y: idx[y][x] if 0 <= x < 32 and 0 <= y < 32 else T
    out = [[T] * 64 for _ in range(64)]
    for Y in range(64):
        for X in range(64):
            x, y = X // 2, Y // 2
            c = idx[y][x]
            if c == K:
                sx, sy = (1 if X % 2 else -1), (1 if Y % 2 else -1)
                facing = []
                for ahead, behind, far_half in ((cell(x + sx, y), cell(x - sx, y), sx > 0),
                                                (cell(x, y + sy), cell(x, y - sy), sy > 0)):
                    if ahead == T:
                        facing = None
                        break
                    if ahead != K and not (behind not in (T, K) and behind != ahead and far_half):
                        facing.append(ahead)
                if facing and cell(x + sx, y + sy) != T:
                    c = facing[0]
            out[Y][X] = c
    return out


def hand(outdir):
    idx = from_ascii(HAND, HAND_LEGEND, 32, 32)
    for size, grid, name in ((32, idx, "hand"), (64, hand_2x(idx), "hand_2x")):
        k = size // 32
        dib = dib_4bpp(grid, size, size, HAND_PALETTE, HAND_TRANSPARENT)
        write_icon_file(os.path.join(outdir, "form", name + ".cur"), [(size, size, 16, 4, dib)],
                        kind=2, hotspot=(HAND_HOTSPOT[0] * k, HAND_HOTSPOT[1] * k))
        write_png(os.path.join(outdir, "form", name + ".png"),
                  to_rgba(grid, HAND_PALETTE, HAND_TRANSPARENT))


# ------------------------------------------------------------------ the floppy
DISK_PALETTE = [(0, 0, 0), (62, 64, 72), (104, 106, 116), (138, 140, 150),
                (176, 178, 186), (214, 216, 222), (255, 255, 255), (70, 92, 160),
                (160, 164, 176), (120, 122, 132)] + [(0, 0, 0)] * 6
DISK_TRANSPARENT = 15


def floppy(size):
    """Grey 3.5" disk drawn on a size x size grid from a few rectangles."""
    s = size / 32.0
    grid = [[DISK_TRANSPARENT] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, c):
        for y in range(int(round(y0 * s)), int(round(y1 * s))):
            for x in range(int(round(x0 * s)), int(round(x1 * s))):
                if 0 <= x < size and 0 <= y < size:
                    grid[y][x] = c

    rect(2, 2, 30, 30, 0)                   # black outline
    rect(3, 3, 29, 29, 2)                   # grey body
    rect(3, 3, 29, 4, 3)                    # light upper edge
    rect(3, 3, 4, 29, 3)                    # light left edge
    rect(28, 4, 29, 29, 1)                  # shaded right edge
    rect(4, 28, 29, 29, 1)                  # shaded lower edge
    # cut corner (top right)
    for k in range(int(round(3 * s)) + 1):
        for j in range(int(round(3 * s)) + 1 - k):
            x, y = size - 1 - int(round(2 * s)) - j, int(round(2 * s)) + k
            if 0 <= x < size:
                grid[y][x] = DISK_TRANSPARENT
        x = size - int(round(2 * s)) - 1 - (int(round(3 * s)) - k)
        grid[int(round(2 * s)) + k][x] = 0
    # metal shutter with its window
    rect(9, 2, 24, 12, 0)
    rect(10, 3, 23, 11, 5)
    rect(10, 3, 23, 4, 6)
    rect(22, 3, 23, 11, 4)
    rect(18, 4, 21, 10, 1)
    # paper label with ruled lines
    rect(6, 15, 26, 30, 0)
    rect(7, 16, 25, 30, 6)
    rect(7, 16, 25, 18, 7)
    if size >= 24:
        for y in (21, 24, 27):
            rect(9, y, 23, y + 1, 8)
    else:
        rect(9, 22, 23, 23, 8)
    return grid


WINDOW_PNG = {16: "window_16.png", 32: "window.png", 48: "window_48.png", 64: "window_2x.png",
              256: "window_256.png"}


def window_icon(outdir):
    images = []
    for size in (256, 48, 32, 16, 64):
        grid = floppy(size)
        rgba = to_rgba(grid, DISK_PALETTE, DISK_TRANSPARENT)
        write_png(os.path.join(outdir, "form", WINDOW_PNG[size]), rgba)
        if size == 256:
            images.append((size, size, 0, 32, png_bytes(rgba)))
        elif size != 64:
            images.append((size, size, 16, 4, dib_4bpp(grid, size, size, DISK_PALETTE,
                                                       DISK_TRANSPARENT)))
    write_icon_file(os.path.join(outdir, "form", "window.ico"), images)


# ------------------------------------------------------------------ program icon
def program_icon(outdir, tmp):
    images = []
    for size in (256, 48, 32, 24, 16):
        src = os.path.join(tmp, "prog%d.png" % size)
        # the shield itself draws at 4x, so 256 needs less room of its own
        big = size * (2 if size > 64 else 4)
        sw = int(round(big * 100 / 118.0))
        shield(src + ".big.png", sw, big, top=(255, 164, 34), bottom=(212, 60, 0),
               outline=(70, 24, 0))
        im([src + ".big.png", "-background", "none", "-gravity", "center",
            "-extent", "%dx%d" % (big, big), "+gravity",
            "-filter", "Triangle", "-resize", "%dx%d!" % (size, size), src])
        px = rgba_pixels(src, size, size)
        if size == 256:
            images.append((size, size, 0, 32, png_bytes(px)))
        else:
            images.append((size, size, 0, 32, dib_32bpp(px, size, size)))
    write_icon_file(os.path.join(outdir, "program.ico"), images)


def build(outdir, tmp):
    hand(outdir)
    window_icon(outdir)
    program_icon(outdir, tmp)

"""A small GIF89a writer (and reader, used by the checks) with its own LZW coder.

Writing the file ourselves keeps the index stream fully under our control, so
the normal and the hover button can share it exactly and differ only in their
colour tables.
"""

import struct


class _Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, code, size):
        self.acc |= code << self.n
        self.n += size
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def done(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def lzw_encode(indices, min_size):
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    bits = _Bits()
    size = min_size + 1
    table = {}
    nxt = eoi + 1
    bits.put(clear, size)
    prefix = indices[0]
    for k in indices[1:]:
        key = (prefix, k)
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        bits.put(prefix, size)
        if nxt < 4096:
            table[key] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            bits.put(clear, size)
            table = {}
            nxt = eoi + 1
            size = min_size + 1
        prefix = k
    bits.put(prefix, size)
    bits.put(eoi, size)
    return bits.done()


def lzw_decode(data, min_size, count):
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    pos = 0          # bit position
    size = min_size + 1
    table = [[i] for i in range(clear)] + [None, None]
    prev = None
    out = []
    total = len(data) * 8
    while pos + size <= total:
        code = 0
        for i in range(size):
            bit = (data[(pos + i) >> 3] >> ((pos + i) & 7)) & 1
            code |= bit << i
        pos += size
        if code == clear:
            table = [[i] for i in range(clear)] + [None, None]
            size = min_size + 1
            prev = None
            continue
        if code == eoi:
            break
        if prev is None:
            entry = list(table[code])
        elif code < len(table):
            entry = list(table[code])
            table.append(prev + [entry[0]])
        elif code == len(table):
            entry = prev + [prev[0]]
            table.append(entry)
        else:
            raise ValueError("bad LZW code %d" % code)
        out += entry
        prev = entry
        if len(table) == (1 << size) and size < 12:
            size += 1
    if len(out) != count:
        raise ValueError("decoded %d pixels, expected %d" % (len(out), count))
    return out


def write_gif(path, w, h, palette, indices, transparent):
    n = len(palette)
    assert n in (2, 4, 8, 16, 32, 64, 128, 256) and len(indices) == w * h
    depth = n.bit_length() - 1
    min_size = max(2, depth)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", w, h, 0x80 | ((depth - 1) << 4) | (depth - 1), transparent, 0)
    for c in palette:
        out += bytes(c)
    # graphic control extension: no disposal, transparent colour present
    out += bytes([0x21, 0xF9, 4, 0x01, 0, 0, transparent, 0])
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0)
    out.append(min_size)
    data = lzw_encode(indices, min_size)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00\x3b"
    with open(path, "wb") as f:
        f.write(out)


def read_gif(path):
    """Returns dict(version, width, height, palette, transparent, indices, images)."""
    d = open(path, "rb").read()
    version = d[:6].decode("ascii")
    w, h, flags, bg, _ = struct.unpack("<HHBBB", d[6:13])
    pos = 13
    palette = []
    if flags & 0x80:
        n = 2 << (flags & 7)
        palette = [tuple(d[pos + 3 * i:pos + 3 * i + 3]) for i in range(n)]
        pos += 3 * n
    transparent, images, indices = None, 0, None
    while True:
        b = d[pos]
        if b == 0x3B:
            break
        if b == 0x21:
            label = d[pos + 1]
            pos += 2
            if label == 0xF9 and d[pos] == 4 and d[pos + 1] & 1:
                transparent = d[pos + 4]
            while d[pos]:
                pos += d[pos] + 1
            pos += 1
        elif b == 0x2C:
            x, y, iw, ih, iflags = struct.unpack("<HHHHB", d[pos + 1:pos + 10])
            pos += 10
            if iflags & 0x80:
                pos += 3 * (2 << (iflags & 7))
            min_size = d[pos]
            pos += 1
            data = bytearray()
            while d[pos]:
                data += d[pos + 1:pos + 1 + d[pos]]
                pos += d[pos] + 1
            pos += 1
            images += 1
            if indices is None:
                indices = lzw_decode(bytes(data), min_size, iw * ih)
        else:
            raise ValueError("unexpected block 0x%02x" % b)
    return dict(version=version, width=w, height=h, palette=palette,
                transparent=transparent, indices=indices, images=images)

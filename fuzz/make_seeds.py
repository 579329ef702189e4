#!/usr/bin/env python3
"""Writes the seeds of the picture-png, picture-bmp and font fuzz targets into fuzz/corpus/.

Small files of each kind the readers take, made here from nothing: PNGs of every colour type,
depth and interlacing, BMPs of the depths stb reads beyond the show's own, and a TrueType font of
two glyphs (one with straight sides, one with curves) with only the tables FreeType needs."""
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour, interlace=0, palette=None, extra=b""):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits = channels * depth

    def rows(w, h):
        line = (w * bits + 7) // 8
        return b"".join(bytes([y % 5]) + bytes((x * 37 + y * 11) & 0xFF for x in range(line))
                        for y in range(h))

    if interlace:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
                  (1, 0, 2, 2), (0, 1, 1, 2)]
        raw = b""
        for xs, ys, xstep, ystep in passes:
            w = (width - xs + xstep - 1) // xstep if width > xs else 0
            h = (height - ys + ystep - 1) // ystep if height > ys else 0
            if w and h:
                raw += rows(w, h)
    else:
        raw = rows(width, height)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if palette:
        data += chunk(b"PLTE", palette)
    data += extra
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    return data + chunk(b"IEND", b"")


write("picture-png", "rgb-8.png", png(7, 5, 8, 2))
write("picture-png", "rgba-8.png", png(4, 4, 8, 6))
write("picture-png", "gray-1.png", png(17, 3, 1, 0))
write("picture-png", "gray-16.png", png(3, 3, 16, 0))
write("picture-png", "gray-alpha-8.png", png(5, 2, 8, 4))
write("picture-png", "rgb-16-interlaced.png", png(9, 9, 16, 2, interlace=1))
write("picture-png", "palette-4.png", png(6, 6, 4, 3, palette=bytes(range(48)),
                                          extra=chunk(b"tRNS", bytes([0, 128, 255]))))
write("picture-png", "palette-8-interlaced.png", png(3, 3, 8, 3, interlace=1,
                                                     palette=bytes(range(0, 255, 3))[:84]))
# Data inflating to far more than two rows need: the reader stops at the need.
big = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
big += chunk(b"IDAT", zlib.compress(bytes(1 << 16), 9)) + chunk(b"IEND", b"")
write("picture-png", "inflating.png", big)


def bmp(width, height, bits, compression=0, masks=b""):
    stride = (width * bits + 31) // 32 * 4
    pixels = bytes((i * 29) & 0xFF for i in range(stride * abs(height)))
    # BITMAPINFOHEADER, its bit-field masks after it.
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 2835,
                       2835, 0, 0) + masks
    offset = 14 + len(info)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pixels


write("picture-bmp", "rgb-24.bmp", bmp(5, 3, 24))
write("picture-bmp", "rgba-32.bmp", bmp(3, 3, 32))
write("picture-bmp", "topdown-24.bmp", bmp(4, -2, 24))
write("picture-bmp", "bitfields-16.bmp", bmp(4, 4, 16, 3, struct.pack("<III", 0xF800, 0x7E0, 0x1F)))
write("picture-bmp", "bitfields-32.bmp",
      bmp(2, 2, 32, 3, struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)))


def font():
    """A TrueType font of 'A' (straight sides, with a hole) and 'g' (quadratic curves)."""
    def glyph(contours):
        points = [p for c in contours for p in c]
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        ends, at = [], -1
        for c in contours:
            at += len(c)
            ends.append(at)
        data = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
        data += b"".join(struct.pack(">H", e) for e in ends) + struct.pack(">H", 0)
        data += bytes(1 if p[2] else 0 for p in points)  # flags: on curve or not, 16-bit deltas
        last = 0
        for p in points:
            data += struct.pack(">h", p[0] - last)
            last = p[0]
        last = 0
        for p in points:
            data += struct.pack(">h", p[1] - last)
            last = p[1]
        return data + bytes(len(data) % 2)

    letter_a = glyph([[(0, 0, 1), (250, 700, 1), (350, 700, 1), (600, 0, 1), (480, 0, 1),
                       (300, 520, 1), (120, 0, 1)],
                      [(200, 200, 1), (400, 200, 1), (300, 420, 1)]])
    letter_g = glyph([[(300, -200, 1), (0, -200, 0), (50, 100, 1), (0, 400, 0), (300, 400, 1),
                       (500, 400, 1), (500, -100, 1), (500, -200, 0), (300, -200, 1)]])
    glyphs = [b"", letter_a, letter_g]
    offsets, at = [], 0
    for g in glyphs:
        offsets.append(at)
        at += len(g)
    offsets.append(at)
    tables = {
        b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, -200, 600, 700, 0, 8, 2, 1, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 90, 650, 0, 0, 600, 1, 0,
                             0, 0, 0, 0, 0, 0, 3),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, 3, 9, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                             0),
        b"hmtx": struct.pack(">HhHhHh", 500, 0, 650, 0, 550, 0),
        b"loca": b"".join(struct.pack(">I", o) for o in offsets),
        b"glyf": b"".join(glyphs),
        # Format 4: 'A' (65) and 'g' (103), then the closing segment.
        b"cmap": struct.pack(">HHHHI", 0, 1, 3, 1, 12) + struct.pack(
            ">HHHHHHH", 4, 40, 0, 6, 4, 1, 2) + struct.pack(">HHH", 65, 103, 0xFFFF) +
        struct.pack(">H", 0) + struct.pack(">HHH", 65, 103, 0xFFFF) +
        struct.pack(">hhh", 1 - 65, 2 - 103, 1) + struct.pack(">HHH", 0, 0, 0),
    }
    names = sorted(tables)
    data = struct.pack(">IHHHH", 0x10000, len(names), 64, 4, len(names) * 16 - 64)
    offset = 12 + 16 * len(names)
    directory, body = b"", b""
    for name in names:
        table = tables[name] + bytes(-len(tables[name]) % 4)
        directory += struct.pack(">4sIII", name, 0, offset + len(body), len(tables[name]))
        body += table
    return data + directory + body


write("font", "two-glyphs.ttf", font())

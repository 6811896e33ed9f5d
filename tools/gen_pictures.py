#!/usr/bin/env python3
"""Draws the dialog's pictures into resources/ (Python standard library only).

    resources/background.bmp  320 x 262, 8 bits per pixel, 255-colour palette,
                              uncompressed: blue with fine horizontal stripes
                              and the "Dravonis 1.0b" logo across the top
    resources/app.ico         16, 32 and 48 pixels, each in 16 and 256 colours
    resources/browse.ico      16 x 16, 256 colours (an open folder)

The output is a pure function of this script, so running it again gives the
same bytes. `--check` compares the checked-in files with a fresh drawing and
exits 1 when they differ.
"""
import math
import os
import struct
import sys

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

# ---- Pixel font ------------------------------------------------------------
# 5 x 7 glyphs, one string per row, '#' = ink. Only the logo's letters.
FONT = {
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "b": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "####."],
}


def text_mask(text, scale, gap=1):
    """Set of (x, y) ink pixels of text drawn at the given scale."""
    ink = set()
    for n, ch in enumerate(text):
        rows = FONT[ch]
        for gy, row in enumerate(rows):
            for gx, cell in enumerate(row):
                if cell != "#":
                    continue
                x0 = (n * (5 + gap) + gx) * scale
                y0 = gy * scale
                for dy in range(scale):
                    for dx in range(scale):
                        ink.add((x0 + dx, y0 + dy))
    return ink


def text_width(text, scale, gap=1):
    return (len(text) * (5 + gap) - gap) * scale


# ---- Background bitmap -----------------------------------------------------
BMP_WIDTH, BMP_HEIGHT, BMP_COLOURS = 320, 262, 255


def ramp(t):
    """Blue ramp from near-black navy (0) through royal blue to white (1)."""
    stops = [(0.0, (0, 0, 40)), (0.45, (20, 60, 170)), (0.75, (110, 160, 240)), (1.0, (255, 255, 255))]
    t = min(max(t, 0.0), 1.0)
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(round(a + (b - a) * f) for a, b in zip(c0, c1))
    return stops[-1][1]


def background_levels():
    """Palette index (0..254 along the ramp) of every pixel, top row first."""
    logo = "Dravonis"
    version = "1.0b"
    big, small = 5, 2
    logo_x, logo_y = 14, 9
    version_x = logo_x + text_width(logo, big) + 10
    version_y = logo_y + 7 * big - 7 * small
    ink = {(x + logo_x, y + logo_y) for x, y in text_mask(logo, big)}
    ink |= {(x + version_x, y + version_y) for x, y in text_mask(version, small)}
    shadow = {(x + 3, y + 3) for x, y in ink}

    rows = []
    for y in range(BMP_HEIGHT):
        # Deeper blue behind the logo, lighter towards the bottom so that the
        # navy credit line stays readable; every other row a shade darker.
        t = 0.40 + 0.42 * (y / (BMP_HEIGHT - 1)) ** 0.8
        if y % 2:
            t -= 0.05
        row = []
        for x in range(BMP_WIDTH):
            v = t + 0.03 * math.sin(x / 23.0 + y / 41.0)
            if (x, y) in ink:
                # Lit from above: the top of each stroke brighter.
                v = 1.0 if (x, y - 1) in ink else 0.93
                v -= 0.10 * ((y - logo_y) / (7 * big))
            elif (x, y) in shadow:
                v = 0.08
            row.append(round(min(max(v, 0.0), 1.0) * (BMP_COLOURS - 1)))
        rows.append(row)
    return rows


def write_background(path):
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0)
                       for r, g, b in (ramp(i / (BMP_COLOURS - 1)) for i in range(BMP_COLOURS)))
    pixels = b"".join(bytes(row) for row in reversed(background_levels()))  # bottom-up
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, BMP_WIDTH, BMP_HEIGHT, 1, 8, 0, len(pixels),
                       3780, 3780, BMP_COLOURS, 0)
    return header + info + palette + pixels


# ---- Icons -----------------------------------------------------------------
SUPERSAMPLE = 4

# The sixteen colours of the standard Windows palette.
VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def disc(u, v):
    """Application icon: a blue-silver disc with a hole and a yellow spark
    (a sector being mended). u, v in 0..1; returns (r, g, b) or None."""
    # Spark in the upper right corner, over the disc.
    sx, sy = u - 0.80, v - 0.20
    if abs(sx) + abs(sy) < 0.17 and (abs(sx) < 0.035 or abs(sy) < 0.035 or abs(sx) + abs(sy) < 0.07):
        return (255, 230, 40)
    dx, dy = u - 0.5, v - 0.5
    r = math.hypot(dx, dy)
    if r > 0.47:
        return None
    if r < 0.09:
        return None                       # the hole shows what is behind
    if r < 0.15 or r > 0.44:
        return (20, 30, 110)              # rims
    # Sheen: lighter along the diagonal, a few faint rings.
    a = math.atan2(dy, dx)
    sheen = 0.5 + 0.5 * math.cos(2 * (a + math.pi / 4))
    ring = 0.08 * math.cos(r * 60)
    t = min(max(0.35 + 0.5 * sheen + ring, 0.0), 1.0)
    return tuple(round(c) for c in (60 + 170 * t, 100 + 140 * t, 200 + 55 * t))


def folder(u, v):
    """Browse icon: an open yellow folder."""
    if 0.08 <= u <= 0.45 and 0.18 <= v <= 0.30:
        return (200, 150, 20)             # tab
    if 0.08 <= u <= 0.86 and 0.26 <= v <= 0.84:
        if u < 0.12 or v > 0.80 or u > 0.82 or v < 0.30:
            return (150, 100, 0)          # outline of the back
        # Front flap, slanted: open folder.
        if v >= 0.45 and u >= 0.08 + (0.84 - v) * 0.45 - 0.10:
            if v < 0.49 or v > 0.80:
                return (150, 100, 0)
            return (255, 220, 60)
        return (230, 180, 40)
    if 0.86 < u <= 0.95 and 0.45 <= v <= 0.84 and u <= 0.95 - (v - 0.45) * 0.2:
        if v < 0.49 or v > 0.80:
            return (150, 100, 0)
        return (255, 220, 60)
    return None


def render(shape, size):
    """Supersampled picture: rows of (r, g, b) or None (transparent)."""
    rows = []
    n = SUPERSAMPLE
    for y in range(size):
        row = []
        for x in range(size):
            hits = [shape((x + (i + 0.5) / n) / size, (y + (j + 0.5) / n) / size)
                    for j in range(n) for i in range(n)]
            solid = [h for h in hits if h is not None]
            if len(solid) * 2 < len(hits):
                row.append(None)
            else:
                row.append(tuple(round(sum(c[k] for c in solid) / len(solid)) for k in range(3)))
        rows.append(row)
    return rows


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: (sum((a - b) ** 2 for a, b in zip(palette[i], colour)), i))


def palette_for(rows, colours):
    """A palette of at most `colours` entries: index 0 black (behind the
    transparent pixels), then the most frequent colours of the picture."""
    if colours == 16:
        return VGA16
    counts = {}
    for row in rows:
        for c in row:
            if c is not None:
                key = tuple(v & 0xF8 for v in c)
                counts[key] = counts.get(key, 0) + 1
    chosen = sorted(counts, key=lambda c: (-counts[c], c))[:colours - 1]
    palette = [(0, 0, 0)] + chosen
    return palette + [(0, 0, 0)] * (colours - len(palette))


def icon_image(rows, bits):
    size = len(rows)
    colours = 1 << bits
    palette = palette_for(rows, colours)
    cache = {}
    indices = []
    for row in rows:
        line = []
        for c in row:
            if c is None:
                line.append(0)
            else:
                if c not in cache:
                    cache[c] = nearest(palette, c)
                line.append(cache[c])
        indices.append(line)

    def padded(data):
        return data + b"\0" * (-len(data) % 4)

    xor = b""
    for line in reversed(indices):
        if bits == 8:
            xor += padded(bytes(line))
        else:
            xor += padded(bytes((line[i] << 4) | line[i + 1] for i in range(0, size, 2)))
    mask = b""
    for row in reversed(rows):
        bitsrow = bytearray((size + 7) // 8)
        for x, c in enumerate(row):
            if c is None:
                bitsrow[x // 8] |= 0x80 >> (x % 8)
        mask += padded(bytes(bitsrow))
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(xor) + len(mask), 0, 0, 0, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return info + pal + xor + mask


def write_icon(shape, formats):
    """formats: list of (size, bits per pixel), in directory order."""
    images = [(size, bits, icon_image(render(shape, size), bits)) for size, bits in formats]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        count = 16 if bits == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, count, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def pictures():
    app_formats = [(s, b) for s in (48, 32, 16) for b in (8, 4)]
    return {
        "background.bmp": write_background(None),
        "app.ico": write_icon(disc, app_formats),
        "browse.ico": write_icon(folder, [(16, 8)]),
    }


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, data in pictures().items():
        path = os.path.normpath(os.path.join(RESOURCES, name))
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
            print(f"wrote {path} ({len(data)} bytes)")
    if stale:
        print("out of date (run tools/gen_pictures.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the control library's cursors (ctl-cursor-<id>.cur, 32x32
monochrome) and the product picture (ctl-product.bmp, 16 colours) into the
folder given as the only argument."""
import math
import os
import struct
import sys

SIZE = 32

# Hand with the index finger up: '#' black, '.' white, the rest transparent.
HAND = """
     ##
    #..#
    #..#
    #..#
    #..#
    #..###
    #..#..###
    #..#..#..##
 ## #..#..#..#.#
#..##........#.#
#...#..........#
 #.............#
  #............#
  #............#
   #...........#
   #..........#
    #.........#
    #.........#
     #.......#
     #########
"""


class Cursor:
    def __init__(self, hot_x, hot_y):
        self.hot = (hot_x, hot_y)
        self.black = set()
        self.white = set()

    def fill(self, x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.black.add((x, y))

    def triangle(self, a, b, c):
        def side(p, q, r):
            return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        for y in range(SIZE):
            for x in range(SIZE):
                pt = (x + 0.5, y + 0.5)
                s = (side(a, b, pt), side(b, c, pt), side(c, a, pt))
                if all(v >= 0 for v in s) or all(v <= 0 for v in s):
                    self.black.add((x, y))

    def art(self, text, dx=0, dy=0):
        for y, row in enumerate(text.strip("\n").split("\n")):
            for x, ch in enumerate(row):
                if ch == "#":
                    self.black.add((x + dx, y + dy))
                elif ch == ".":
                    self.white.add((x + dx, y + dy))

    def halo(self):
        """A white border around the black shape, so it shows on any ground."""
        for (x, y) in list(self.black):
            for ny in (y - 1, y, y + 1):
                for nx in (x - 1, x, x + 1):
                    if (nx, ny) not in self.black:
                        self.white.add((nx, ny))

    def outline(self):
        """The shape drawn white with a black border."""
        shape = self.black
        self.black = set()
        self.white = set(shape)
        for (x, y) in shape:
            for ny in (y - 1, y, y + 1):
                for nx in (x - 1, x, x + 1):
                    if (nx, ny) not in shape:
                        self.black.add((nx, ny))

    def encode(self):
        rows_xor, rows_and = [], []
        for y in range(SIZE - 1, -1, -1):
            xor_bits = and_bits = 0
            for x in range(SIZE):
                bit = 1 << (SIZE - 1 - x)
                if (x, y) in self.black:
                    pass
                elif (x, y) in self.white:
                    xor_bits |= bit
                else:
                    and_bits |= bit
            rows_xor.append(struct.pack(">I", xor_bits))
            rows_and.append(struct.pack(">I", and_bits))
        header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, SIZE * SIZE // 4, 0, 0, 2, 2)
        palette = struct.pack("<II", 0x000000, 0xFFFFFF)
        image = header + palette + b"".join(rows_xor) + b"".join(rows_and)
        directory = struct.pack("<HHH", 0, 2, 1)
        entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, self.hot[0], self.hot[1], len(image), 6 + 16)
        return directory + entry + image


def four_way(cursor, cx, cy):
    cursor.fill(cx - 10, cy, cx + 10, cy + 1)
    cursor.fill(cx - 1, cy - 10, cx, cy + 11)
    cursor.triangle((cx - 15, cy + 1), (cx - 9, cy - 5), (cx - 9, cy + 7))
    cursor.triangle((cx + 15, cy + 1), (cx + 9, cy - 5), (cx + 9, cy + 7))
    cursor.triangle((cx, cy - 15), (cx - 6, cy - 9), (cx + 6, cy - 9))
    cursor.triangle((cx, cy + 16), (cx - 6, cy + 10), (cx + 6, cy + 10))


def cursors():
    made = {}
    c = Cursor(15, 14)  # vertical double arrow across a bar
    c.fill(6, 14, 25, 15)
    c.fill(15, 5, 16, 24)
    c.triangle((16, 1), (9, 8), (23, 8))
    c.triangle((16, 29), (9, 22), (23, 22))
    c.halo()
    made[102] = c
    c = Cursor(16, 15)  # outlined four-way arrow
    four_way(c, 16, 15)
    c.outline()
    made[103] = c
    c = Cursor(11, 11)  # magnifier
    for y in range(SIZE):
        for x in range(SIZE):
            r = math.hypot(x - 11, y - 11)
            if 6.5 <= r <= 9:
                c.black.add((x, y))
            elif r < 6.5:
                c.white.add((x, y))
    for k in range(17, 28):
        c.fill(k - 1, k - 1, k + 1, k + 1)
    c.halo()
    made[104] = c
    c = Cursor(6, 0)  # pointing hand
    c.art(HAND, 1, 0)
    made[105] = c
    c = Cursor(4, 0)  # pointing hand with a box below it
    c.art(HAND, -1, 0)
    c.fill(6, 23, 17, 23)
    c.fill(6, 30, 17, 30)
    c.fill(6, 23, 6, 30)
    c.fill(17, 23, 17, 30)
    c.halo()
    made[106] = c
    c = Cursor(16, 15)  # four-way arrow
    four_way(c, 16, 15)
    c.halo()
    made[107] = c
    c = Cursor(15, 15)  # cross hair
    c.fill(15, 3, 15, 28)
    c.fill(3, 15, 28, 15)
    c.halo()
    made[108] = c
    c = Cursor(15, 2)  # up arrow
    c.triangle((16, 1), (8, 10), (24, 10))
    c.fill(14, 10, 17, 28)
    c.halo()
    made[109] = c
    c = Cursor(15, 15)  # horizontal double arrow across two bars
    c.fill(12, 6, 13, 25)
    c.fill(18, 6, 19, 25)
    c.fill(5, 15, 26, 16)
    c.triangle((1, 16), (8, 9), (8, 23))
    c.triangle((30, 16), (23, 9), (23, 23))
    c.halo()
    made[110] = c
    c = Cursor(15, 15)  # small square
    c.fill(10, 10, 21, 11)
    c.fill(10, 20, 21, 21)
    c.fill(10, 10, 11, 21)
    c.fill(20, 10, 21, 21)
    c.halo()
    made[111] = c
    c = Cursor(2, 29)  # pencil
    for k in range(0, 22):
        for w in range(-2, 3):
            c.black.add((4 + k + (w if w > 0 else 0), 27 - k + (w if w < 0 else 0)))
    c.black.add((2, 29))
    c.black.add((3, 28))
    c.halo()
    made[112] = c
    return made


def product_bitmap():
    width, height = 120, 80
    grey, navy, teal, white, dark, aqua, red = 7, 4, 6, 15, 8, 14, 9
    pixels = [[grey] * width for _ in range(height)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                pixels[y][x] = colour

    # A dark panel with a raised edge, and an impulse response on it: the
    # direct sound, a decaying tail with its reflection, the envelope in red.
    fill(4, 4, 115, 75, navy)
    fill(4, 4, 115, 4, white)
    fill(4, 4, 4, 75, white)
    fill(4, 75, 115, 75, dark)
    fill(115, 4, 115, 75, dark)
    base = 52
    seed = 12345
    for x in range(12, 112, 2):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        jitter = 0.55 + 0.45 * (seed % 1000) / 1000.0
        tall = 40 if x == 12 else int(37 * math.exp(-(x - 14) / 25.0) * jitter)
        fill(x, base - tall, x, base, white if x == 12 else aqua)
        fill(x, base + 1, x, base + 1 + tall // 3, teal)
    for x in range(14, 112):
        y = base - 1 - int(38 * math.exp(-(x - 14) / 25.0))
        pixels[y][x] = red
    return width, height, pixels


def encode_bitmap(width, height, pixels):
    vga = [0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
           0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF]
    stride = ((width * 4 + 31) // 32) * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            row[x // 2] |= pixels[y][x] << (4 if x % 2 == 0 else 0)
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 16)
    palette = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in vga)
    offset = 14 + len(header) + len(palette)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + header + palette + data


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for number, cursor in cursors().items():
        with open(os.path.join(out, "ctl-cursor-%d.cur" % number), "wb") as f:
            f.write(cursor.encode())
    with open(os.path.join(out, "ctl-product.bmp"), "wb") as f:
        f.write(encode_bitmap(*product_bitmap()))


if __name__ == "__main__":
    main()

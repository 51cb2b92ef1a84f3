#!/usr/bin/env python3
"""bmp-to-png.py IN.bmp OUT.png [SCALE]: converts an uncompressed BMP of 4, 8,
24 or 32 bits per pixel to PNG, optionally enlarged by a whole factor."""
import struct
import sys
import zlib


def read_bmp(path):
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if compression not in (0, 3):
        raise SystemExit("compressed BMP")
    colours = struct.unpack_from("<I", data, 46)[0] or (1 << bits if bits <= 8 else 0)
    palette = [data[14 + size + 4 * k:14 + size + 4 * k + 3] for k in range(colours)]
    stride = ((width * bits + 31) // 32) * 4
    rows = []
    for r in range(abs(height)):
        y = abs(height) - 1 - r if height > 0 else r
        line = data[offset + y * stride:offset + (y + 1) * stride]
        row = bytearray()
        for x in range(width):
            if bits == 4:
                index = (line[x // 2] >> (4 if x % 2 == 0 else 0)) & 15
                b, g, red = palette[index]
            elif bits == 8:
                b, g, red = palette[line[x]]
            else:
                step = bits // 8
                b, g, red = line[x * step:x * step + 3]
            row += bytes((red, g, b))
        rows.append(bytes(row))
    return width, abs(height), rows


def write_png(path, width, height, rows, scale=1):
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = bytearray()
    for row in rows:
        wide = bytearray()
        for x in range(width):
            wide += row[3 * x:3 * x + 3] * scale
        for _ in range(scale):
            raw += b"\0" + wide
    header = struct.pack(">IIBBBBB", width * scale, height * scale, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


if __name__ == "__main__":
    w, h, pixel_rows = read_bmp(sys.argv[1])
    write_png(sys.argv[2], w, h, pixel_rows, int(sys.argv[3]) if len(sys.argv) > 3 else 1)

#!/usr/bin/env python3
"""Makes the package's pictures from the game's own look: ICON0.PNG (the desktop icon on black) and PIC1.PNG (the desktop screenshot).

    platform/psp/console/package/make-pictures.py     # writes ICON0.PNG and PIC1.PNG beside itself

The two pictures are committed, so building needs neither this script nor
rsvg-convert (librsvg2-bin, in scripts/setup --dev), which draws the icon.
They are written with only the header, data and end chunks: no time, no
text, so the same sources always give the same bytes.
"""

import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.realpath(os.path.join(HERE, "..", "..", "..", ".."))


def chunks(data):
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def decode(data):
    """(width, height, rows of RGB bytes) of an 8-bit, non-interlaced grey, RGB, palette or RGBA PNG."""
    palette, idat = None, b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace or colour not in (0, 2, 3, 6):
                sys.exit(f"unsupported PNG (depth {depth}, colour type {colour}, interlace {interlace})")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b, c = previous[x], previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if colour == 3:
            rows.append(b"".join(palette[i * 3:i * 3 + 3] for i in line))
        elif colour == 0:
            rows.append(bytes(v for g in line for v in (g, g, g)))
        elif colour == 6:
            # On black, as the system's menu shows the icon.
            rows.append(bytes(line[i + k] * line[i + 3] // 255 for i in range(0, stride, 4) for k in range(3)))
        else:
            rows.append(bytes(line))
    return width, height, rows


def encode(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    icon = subprocess.run(["rsvg-convert", "--width", "80", "--height", "80",
                           os.path.join(ROOT, "data", "colvane3d.svg")], check=True, capture_output=True).stdout
    w, h, rows = decode(icon)
    left = (144 - w) // 2
    icon0 = [bytes(3 * left) + row + bytes(3 * (144 - w - left)) for row in rows]
    with open(os.path.join(HERE, "ICON0.PNG"), "wb") as f:
        f.write(encode(144, 80, icon0))
    w, h, rows = decode(open(os.path.join(ROOT, "docs", "screenshot.png"), "rb").read())
    if (w, h) != (480, 272):
        sys.exit(f"docs/screenshot.png is {w} x {h}, not the console's 480 x 272")
    with open(os.path.join(HERE, "PIC1.PNG"), "wb") as f:
        f.write(encode(480, 272, rows))


if __name__ == "__main__":
    main()

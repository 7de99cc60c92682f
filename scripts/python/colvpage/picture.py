"""The picture type every test reads pixels through, from an X window or a browser's PNG screenshot."""

import operator
import struct
import zlib


class Picture:
    """The pixels of a window: width, height and rows of (r, g, b) bytes."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    def pixel(self, x, y):
        """The (r, g, b) at column x, row y from the top left."""
        k = 3 * (y * self.width + x)
        return tuple(self.rgb[k : k + 3])

    def points(self, keep=lambda rgb: rgb != (0, 0, 0)):
        """Every (x, y) whose colour `keep` accepts; by default every lit pixel."""
        out = []
        for y in range(self.height):
            row = self.rgb[3 * y * self.width : 3 * (y + 1) * self.width]
            for x in range(self.width):
                if keep(tuple(row[3 * x : 3 * x + 3])):
                    out.append((x, y))
        return out

    def bbox(self, keep=None):
        """(left, top, right, bottom), inclusive, of the pixels `keep` accepts (by default every
        lit pixel), or None."""
        if keep is None:
            # Lit pixels, found a row at a time by the first and last byte that is not 0.
            span = 3 * self.width
            rows = (self.rgb[y * span : (y + 1) * span] for y in range(self.height))
            lit = [(y, row) for y, row in enumerate(rows) if row.strip(b"\0")]
            if not lit:
                return None
            left = min(span - len(row.lstrip(b"\0")) for _, row in lit) // 3
            right = max(len(row.rstrip(b"\0")) - 1 for _, row in lit) // 3
            return (left, lit[0][0], right, lit[-1][0])
        pts = self.points(keep)
        if not pts:
            return None
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return (min(xs), min(ys), max(xs), max(ys))

    def crop(self, left, top, width, height):
        """The part of the picture in a box (clipped to the picture)."""
        left, top = max(left, 0), max(top, 0)
        width, height = min(width, self.width - left), min(height, self.height - top)
        rows = (self.rgb[3 * (self.width * y + left) : 3 * (self.width * y + left + width)] for y in range(top, top + height))
        return Picture(width, height, b"".join(rows))

    def scaled(self, width, height):
        """The picture at another size, each pixel the nearest one's: x * self.width // width, y * ..."""
        if (width, height) == (self.width, self.height):
            return self
        w, h = self.width, self.height
        take = operator.itemgetter(*(3 * (x * w // width) + c for x in range(width) for c in range(3)))
        rows = (self.rgb[3 * w * (y * h // height) : 3 * w * (y * h // height + 1)] for y in range(height))
        return Picture(width, height, b"".join(bytes(take(row)) for row in rows))

    def save(self, path):
        """Writes the picture as PNG, or as PPM for a name ending in .ppm."""
        if path.endswith(".ppm"):
            data = f"P6\n{self.width} {self.height}\n255\n".encode() + bytes(self.rgb)
        else:
            rows = b"".join(
                b"\0" + bytes(self.rgb[3 * y * self.width : 3 * (y + 1) * self.width])
                for y in range(self.height)
            )

            def chunk(kind, body):
                return (
                    struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body))
                )

            data = (
                b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b"")
            )
        with open(path, "wb") as out:
            out.write(data)


def decode_png(data):
    """An 8-bit RGB or RGBA PNG, as Chromium writes screenshots, as a Picture."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    prev = bytearray(stride)
    rgb = bytearray()
    # Bytewise sums a row at a time as one big number: the low seven bits of
    # each byte add without carrying into the next, the top bit is put back.
    low7 = int.from_bytes(b"\x7f" * stride, "big")
    top = int.from_bytes(b"\x80" * stride, "big")
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1 : start + 1 + stride])
        if kind == 1:
            for k in range(bpp, stride):
                row[k] = (row[k] + row[k - bpp]) & 255
        elif kind == 2:
            a, b = int.from_bytes(row, "big"), int.from_bytes(prev, "big")
            row = bytearray((((a & low7) + (b & low7)) ^ ((a ^ b) & top)).to_bytes(stride, "big"))
        elif kind == 3:
            for k in range(stride):
                left = row[k - bpp] if k >= bpp else 0
                row[k] = (row[k] + ((left + prev[k]) >> 1)) & 255
        elif kind == 4:
            for k in range(stride):
                a = row[k - bpp] if k >= bpp else 0
                b = prev[k]
                c = prev[k - bpp] if k >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                row[k] = (row[k] + pred) & 255
        prev = row
        if bpp == 4:
            row = bytearray(row)
            del row[3::4]
        rgb += row
    return Picture(width, height, bytes(rgb))

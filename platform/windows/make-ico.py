"""Packs square PNG pictures of the game's icon into one Windows .ico file (the program's icon resource).

    make-ico.py OUT.ico PNG...

Each PNG goes in as it is: Windows (Vista and later) reads PNG entries at
every size, so no other picture format is needed. The entries are written
smallest first; the bytes depend only on the PNGs.
"""

import struct
import sys


def png_size(data, path):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit(f"make-ico.py: {path} is not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        raise SystemExit(f"make-ico.py: {path} is {width}x{height}; an icon entry is square, 1 to 256 pixels")
    return width


def ico(pictures):
    """The .ico bytes for [(size, png bytes)]."""
    pictures = sorted(pictures)
    head = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(head) + 16 * len(pictures)
    entries, bodies = b"", b""
    for size, data in pictures:
        # A size of 256 is written as 0; 32 bits per pixel, one plane.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    return head + entries + bodies


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) > 1 else 2
    pictures = []
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        pictures.append((png_size(data, path), data))
    with open(sys.argv[1], "wb") as f:
        f.write(ico(pictures))
    return 0


if __name__ == "__main__":
    sys.exit(main())

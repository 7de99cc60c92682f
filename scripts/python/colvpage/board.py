"""Where the game draws each cell on a 480 x 272 picture, and reading the board back from one.

The camera, the view turns and the cell steps are the renderer's; the
projection is the reshape's (45 degrees vertical, the window's aspect). Both
programs, the desktop one and the handheld one, draw the same picture, so
both can be read with this.
"""

import math

WIDTH, HEIGHT = 480, 272
ROWS, COLS = 17, 8

# Front-face colours as the colour buffer holds them, and a letter for each.
COLOURS = {
    "W": (255, 255, 255),
    "R": (255, 0, 0),
    "G": (0, 255, 0),
    "B": (0, 0, 255),
    "Y": (128, 128, 128),  # gray; 0.5 may land on 127 or 128
}


def _turn(point, rquad, r_quad):
    """A board-frame point turned by r_quad about Y, then rquad about X."""
    x, y, z = point
    a = math.radians(r_quad)
    x, z = x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)
    b = math.radians(rquad)
    y, z = y * math.cos(b) - z * math.sin(b), y * math.sin(b) + z * math.cos(b)
    return x, y, z


def project(point, rquad=0.0, r_quad=0.0, width=WIDTH, height=HEIGHT):
    """Screen position (x right, y down, in pixels) of a board-frame point."""
    x, y, z = _turn(point, rquad, r_quad)
    x, y, z = x - 10.0, y + 15.0, z - 45.0
    f = 1.0 / math.tan(math.radians(22.5))
    aspect = width / height
    ndc_x = f / aspect * x / -z
    ndc_y = f * y / -z
    return ((ndc_x + 1.0) / 2.0 * width, (1.0 - ndc_y) / 2.0 * height)


def front_centre(row, col, rquad=0.0, r_quad=0.0):
    """The pixel at the middle of a cell's front face (z = 1, y from -0.5 to 1)."""
    sx, sy = project((3.0 * col, -2.0 * row + 0.25, 1.0), rquad, r_quad)
    return int(sx), int(sy)


def box_bbox(cells, rquad=0.0, r_quad=0.0):
    """(left, top, right, bottom) pixels, inclusive, that the boxes of these cells cover.

    A pixel is lit when its centre falls inside a face, so the edges are
    rounded inward from the projected corners.
    """
    xs, ys = [], []
    for row, col in cells:
        for bx in (-1.0, 1.0):
            for by in (-0.5, 1.0):
                for bz in (-1.0, 1.0):
                    sx, sy = project((3.0 * col + bx, -2.0 * row + by, bz), rquad, r_quad)
                    xs.append(sx)
                    ys.append(sy)
    return (
        math.ceil(min(xs) - 0.5),
        math.ceil(min(ys) - 0.5),
        math.floor(max(xs) - 0.5),
        math.floor(max(ys) - 0.5),
    )


def colour_name(rgb, tolerance=6):
    """The letter of a front-face colour, "." for black, "?" for anything else."""
    if max(rgb) <= tolerance:
        return "."
    for name, want in COLOURS.items():
        if all(abs(a - b) <= tolerance for a, b in zip(rgb, want)):
            return name
    return "?"


def read_board(picture):
    """The 17 rows of 8 cells seen in an unturned picture, as letters ("..R.....")."""
    rows = []
    for row in range(ROWS):
        line = ""
        for col in range(COLS):
            x, y = front_centre(row, col)
            line += colour_name(picture.pixel(x, y))
        rows.append(line)
    return rows


def occupied(rows):
    """The (row, col, letter) of every cell that is not black, row by row."""
    return [(r, c, ch) for r, line in enumerate(rows) for c, ch in enumerate(line) if ch != "."]


def piece(rows):
    """(column, top row, letters top to bottom) when exactly one column of three
    stacked cells is lit and nothing else, as with the first piece on an empty
    board; None otherwise."""
    cells = occupied(rows)
    if len(cells) != 3:
        return None
    (r0, c0, a), (r1, c1, b), (r2, c2, c) = cells
    if not (c0 == c1 == c2 and r1 == r0 + 1 and r2 == r0 + 2):
        return None
    return c0, r0, a + b + c

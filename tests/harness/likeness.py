"""Another build's picture against the desktop program's picture of the same board: the desktop's drawn on a virtual display, the pixels that differ counted inside faces and on their edges.

    desktop = desktop_picture(program, rows)          # colv-desktop-picture ROW0 ... ROW16
    inside, on_edges, edges, samples = differences(picture, desktop)
    # alike: no pixel differs inside a face, fewer than one edge pixel in 8 on the edges
"""

from colvpage.display import VirtualDisplay
from colvpage.picture import Picture
from colvpage.wait import wait_until


def desktop_picture(program, rows):
    """The desktop's picture of a board (17 rows of letters, the piece in lower case): its GL,
    its window, captured from X, once the boxes are drawn."""
    with VirtualDisplay() as display:
        app = display.start([program] + list(rows))
        window = app.wait_window("Colvane 3D")
        # Mapped is not yet drawn: wait for the boxes.
        return wait_until(lambda: (lambda p: p if p.bbox(lambda rgb: max(rgb) > 8) else None)(window.capture()),
                          "the desktop's boxes")


def _near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def _edge(desktop, x, y, tolerance):
    """Whether the desktop's neighbours of (x, y) differ from it: there two rasterisers may
    round a face's border to different sides."""
    want = desktop.pixel(x, y)
    return any(
        not _near(want, desktop.pixel(x + dx, y + dy), tolerance)
        for dx in (-1, 0, 1)
        for dy in (-1, 0, 1)
        if 0 <= x + dx < desktop.width and 0 <= y + dy < desktop.height
    )


def differences(other, desktop, tolerance=3):
    """(pixels that differ inside faces, pixels that differ on edges, edge pixels,
    a few of the first kind as ((x, y), other's, desktop's))."""
    inside = on_edges = edges = 0
    samples = []
    for y in range(desktop.height):
        for x in range(desktop.width):
            want = desktop.pixel(x, y)
            edge = _edge(desktop, x, y, tolerance)
            edges += edge
            if not _near(other.pixel(x, y), want, tolerance):
                if edge:
                    on_edges += 1
                else:
                    inside += 1
                    if len(samples) < 12:
                        samples.append(((x, y), other.pixel(x, y), want))
    return inside, on_edges, edges, samples


def difference_picture(other, desktop, tolerance=3):
    """The desktop's picture dimmed, with the pixels where the other differs
    marked: red on an edge, white inside a face (as differences() counts them)."""
    rgb = bytearray(3 * desktop.width * desktop.height)
    for y in range(desktop.height):
        for x in range(desktop.width):
            want = desktop.pixel(x, y)
            k = 3 * (y * desktop.width + x)
            if _near(other.pixel(x, y), want, tolerance):
                rgb[k : k + 3] = bytes(c // 3 for c in want)
            else:
                rgb[k : k + 3] = b"\xff\x00\x00" if _edge(desktop, x, y, tolerance) else b"\xff\xff\xff"
    return Picture(desktop.width, desktop.height, bytes(rgb))

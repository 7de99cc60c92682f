"""The web page's WebGL work seen from outside the game: every WebGL call counted, the first draw timed, and a board of our choosing put into the running game.

    tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": webgl.PROBE})
    ... the page playing, its first piece drawn ...
    webgl.load_board(tab, webgl.FULL)           # 136 blocks under the falling piece
    webgl.per_frame(tab, webgl.turning())       # {"drawn": 20, "draws": 1.0, "most_draws": 1, ...}

The probe is installed before the page's own scripts. It wraps every method
of the WebGL contexts' prototypes, so whatever draws (emscripten's GL
emulation or a kit of ours) is counted the same way, and logs each animation
frame that made a WebGL call (the page hands WebGL a frame only when its
picture changes); it counts the game's clock reads, one a GLUT pass; it holds the game's
clock (time() reads Date.now) so no piece falls while a board is looked at;
and it keeps the game's WebAssembly memory when the module is instantiated.
The game keeps its board in that memory with no name a page can see, so
load_board finds it by what it holds: the falling piece (three blocks at
column 3, rows 0 to 2), and then, once the piece has been dropped and locked,
its three blocks in the board's bottom rows.
"""

import json

from .wait import wait_until

PROBE = """
(() => {
  // log: [animation frame, draws, uploads, calls] for each animation frame
  // that called WebGL. The probe's animation frame callback is the page's
  // first, so a frame's calls come between two of its ticks.
  const probe = window.colvWebGL = { calls: {}, frames: 0, firstDraw: null, memory: null, log: [], clock: 0 };
  let now = [0, 0, 0];
  for (const kind of ['WebGLRenderingContext', 'WebGL2RenderingContext']) {
    const proto = window[kind] && window[kind].prototype;
    if (!proto) continue;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (typeof d.value != 'function' || name == 'constructor') continue;
      const f = d.value;
      const draw = name == 'drawArrays' || name == 'drawElements';
      proto[name] = function () {
        probe.calls[name] = (probe.calls[name] || 0) + 1;
        now[0] += draw;
        now[1] += name == 'bufferData' || name == 'bufferSubData';
        now[2]++;
        if (draw && probe.firstDraw === null) probe.firstDraw = performance.now();
        return f.apply(this, arguments);
      };
    }
  }
  const tick = () => {
    if (now[2]) probe.log.push([probe.frames, ...now]);
    now = [0, 0, 0];
    probe.frames++;
    requestAnimationFrame(tick);
  };
  const date = Date.now;
  Date.now = function () { probe.clock++; return date.apply(this, arguments); };
  requestAnimationFrame(tick);
  const keep = result => {
    const instance = result.instance || result;
    for (const v of Object.values(instance.exports))
      if (v instanceof WebAssembly.Memory) probe.memory = v;
    return result;
  };
  const instantiate = WebAssembly.instantiate, streaming = WebAssembly.instantiateStreaming;
  WebAssembly.instantiate = function () { return instantiate.apply(this, arguments).then(keep); };
  if (streaming)
    WebAssembly.instantiateStreaming = function () { return streaming.apply(this, arguments).then(keep); };
})();
"""

# The game's clock standing still, for looking at a board that must not change.
HELD_CLOCK = """
(() => { const now = Date.now(); Date.now = () => now; })();
"""

# Found in the page: the falling piece (gameblock: r, g, b, colour, x, y) and
# the board (block: r, g, b, colour; [17][8], row 0 at the top).
FIND = """
(() => {
  const p = window.colvWebGL;
  const i32 = new Int32Array(p.memory.buffer);
  const at = [];
  for (let k = 0; k + 18 <= i32.length; k++)
    if (i32[k + 4] == 3 && i32[k + 5] == 0 && i32[k + 10] == 3 && i32[k + 11] == 1 &&
        i32[k + 16] == 3 && i32[k + 17] == 2 && i32[k + 3] >= 1 && i32[k + 3] <= 5 &&
        i32[k + 9] >= 1 && i32[k + 9] <= 5 && i32[k + 15] >= 1 && i32[k + 15] <= 5)
      at.push(k);
  return at;
})()
"""

LOCKED = """
((piece) => {
  const i32 = new Int32Array(window.colvWebGL.memory.buffer);
  const cell = (k, b) => [0, 1, 2, 3].every(f => i32[k + f] == piece[6 * b + f]);
  const at = [];
  // A cell is 4 ints, a row 32; the piece lies at column 3, rows 14 to 16.
  for (let k = 0; k + 68 <= i32.length; k++)
    if (cell(k, 0) && cell(k + 32, 1) && cell(k + 64, 2)) at.push(k - (14 * 8 + 3) * 4);
  return at;
})
"""

WRITE = """
((tiles, cells) => {
  const i32 = new Int32Array(window.colvWebGL.memory.buffer);
  const f32 = new Float32Array(window.colvWebGL.memory.buffer);
  cells.forEach((c, n) => { f32.set(c.slice(0, 3), tiles + 4 * n); i32[tiles + 4 * n + 3] = c[3]; });
  return true;
})
"""

PIECE = """
((piece, blocks) => {
  const i32 = new Int32Array(window.colvWebGL.memory.buffer);
  const f32 = new Float32Array(window.colvWebGL.memory.buffer);
  blocks.forEach((b, n) => { f32.set(b.slice(0, 3), piece + 6 * n); i32.set(b.slice(3), piece + 6 * n + 3); });
  return true;
})
"""

# Letters as the game's colours: r, g, b and the colour's number.
COLOURS = {
    ".": (0.0, 0.0, 0.0, 0),
    "W": (1.0, 1.0, 1.0, 1),
    "R": (1.0, 0.0, 0.0, 2),
    "G": (0.0, 1.0, 0.0, 3),
    "B": (0.0, 0.0, 1.0, 4),
    "Y": (0.5, 0.5, 0.5, 5),
}

# Every cell full and no line of three anywhere (bench/boards.cpp's full board).
FULL = [
    "WRGBYWRG", "GBYWRGBY", "YWRGBYWR", "RGBYWRGB", "BYWRGBYW", "WRGBYWRG",
    "GBYWRGBY", "YWRGBYWR", "RGBYWRGB", "BYWRGBYW", "WRGBYWRG", "GBYWRGBY",
    "YWRGBYWR", "RGBYWRGB", "BYWRGBYW", "WRGBYWRG", "GBYWRGBY",
]  # fmt: skip
# 24 pieces' worth: the bottom 9 rows of the full board, 72 blocks.
PIECES_24 = ["........"] * 8 + FULL[8:]
EMPTY = ["........"] * 17


class Board:
    """Where the game keeps its board in the page's memory (in 32-bit words), found once."""

    def __init__(self, tab):
        self.tab = tab
        tab.wait_for("window.colvWebGL.memory !== null", what="the game's memory")
        pieces = wait_until(lambda: tab.evaluate(FIND), "the falling piece in the game's memory")
        if len(pieces) != 1:
            raise AssertionError(f"the falling piece is at {len(pieces)} places in memory")
        piece = tab.evaluate(f"Array.from(new Int32Array(window.colvWebGL.memory.buffer, {4 * pieces[0]}, 18))")
        # Down until the piece locks in the bottom rows and a new one comes.
        for _ in range(20):
            tab.key("ArrowDown")
            found = tab.evaluate(LOCKED + f"({json.dumps(piece)})")
            if found:
                break
        if len(found) != 1:
            raise AssertionError(f"the board is at {len(found)} places in memory")
        self.tiles = found[0]
        self.piece = pieces[0]

    def load(self, rows):
        """Puts the board of `rows` (17 strings of 8 letters, top row first) into the game. Lower-case
        letters are the falling piece, three in one column, top block first; without them the
        game's own piece stays where it is."""
        cells = [list(COLOURS[c.upper() if c.isupper() else "."]) for row in rows for c in row]
        piece = [(r, c, ch.upper()) for r, row in enumerate(rows) for c, ch in enumerate(row) if ch.islower()]
        self.tab.evaluate(WRITE + f"({self.tiles}, {json.dumps(cells)})")
        if piece:
            # A gameblock is a block (4 words) and its column and row.
            blocks = [[*COLOURS[ch], c, r] for r, c, ch in piece]
            self.tab.evaluate(PIECE + f"({self.piece}, {json.dumps(blocks)})")


def per_frame(tab, during=None, frames=60):
    """WebGL work over `frames` animation frames, or while `during(tab)` runs: how many animation
    frames there were, how many of them called WebGL (the page hands WebGL a frame only when its
    picture changes), and in those the draws, buffer uploads and calls on average and at most."""
    # Read in an animation frame callback, which comes after the game's: the
    # frame read is done, and its calls are counted in it.
    read = (
        "new Promise(done => requestAnimationFrame(() =>"
        " done([window.colvWebGL.frames, JSON.stringify(window.colvWebGL.calls)])))"
    )
    # Two frames first, so what changed before is drawn and not counted.
    wait_frames(tab, 2)
    first, before = tab.evaluate(read)
    if during:
        during(tab)
    else:
        wait_frames(tab, frames)
    last, after = tab.evaluate(read)
    # The last frame's line is logged at the next frame's start.
    wait_frames(tab, 1)
    drawn = [row[1:] for row in tab.evaluate("window.colvWebGL.log") if first < row[0] <= last]
    before, after = json.loads(before), json.loads(after)
    calls = {k: v - before.get(k, 0) for k, v in after.items() if v - before.get(k, 0)}
    work = {"frames": last - first, "drawn": len(drawn)}
    for n, what in enumerate(("draws", "uploads", "calls")):
        seen = [row[n] for row in drawn]
        work[what] = sum(seen) / len(seen) if seen else 0.0
        work["most_" + what] = max(seen, default=0)
    if sum(calls.values()) != sum(row[2] for row in drawn):
        raise AssertionError(f"WebGL calls outside the frames logged: {calls} against {drawn}")
    work["by_name"] = {k: v / len(drawn) for k, v in sorted(calls.items(), key=lambda kv: -kv[1])}
    return work


def turning(count=20):
    """For per_frame: the view turned half a degree and back, `count` times, a turn an animation frame,
    so every one of those frames has a new picture to draw; it ends as it began."""

    def turn(tab):
        for n in range(count):
            tab.key("so"[n % 2])
            wait_frames(tab, 1)

    return turn


def wait_frames(tab, count):
    """Returns once the browser has shown `count` more animation frames."""
    tab.evaluate(
        "new Promise(done => { let left = %d;"
        " const step = () => (--left ? requestAnimationFrame(step) : done(true));"
        " requestAnimationFrame(step); })" % count
    )

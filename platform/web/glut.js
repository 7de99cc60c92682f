// Where emscripten's GLUT and legacy GL emulation part from OpenGL and GLUT as the game expects them, put right for the browser.
//
// Linked with --js-library after emscripten's own libraries, so each entry
// here replaces the one of the same name.

mergeInto(LibraryManager.library, {
  $ColvWeb__deps: ['$GLUT', '$callUserCallback'],
  $ColvWeb__postset: 'ColvWeb.fixKeys();',
  $ColvWeb: {
    // OpenGL's current colour: it holds until the next glColor, across
    // vertices, faces and glBegin/glEnd pairs. White at start, as in GL.
    colour: [1, 1, 1, 1],
    redisplay: false,

    // GLUT's key listeners are added in glutInit, after this has run.
    fixKeys: function() {
      // GLUT hands a key callback the character typed, Caps Lock and the
      // keyboard's layout applied; emscripten's works it out from the key's
      // code and Shift alone, so with Caps Lock on "l" still came as "l".
      var ascii = GLUT.getASCIIKey;
      GLUT.getASCIIKey = function(event) {
        var typed = event['key'];
        if (typed && typed.length == 1 && typed.charCodeAt(0) < 128 &&
            !(event['ctrlKey'] || event['altKey'] || event['metaKey'])) {
          return typed.charCodeAt(0);
        }
        return ascii(event);
      };
      // Escape calls exit(0) inside a key callback. exit unwinds by throwing,
      // and GLUT calls the key callbacks bare, so the throw would escape the
      // listener as an uncaught exception; the frame callback is guarded the
      // same way.
      var down = GLUT.onKeydown;
      var up = GLUT.onKeyup;
      GLUT.onKeydown = function(event) {
        callUserCallback(function() { down(event); });
      };
      GLUT.onKeyup = function(event) {
        callUserCallback(function() { up(event); });
      };
    },

    // One GLUT pass per animation frame: the display callback when a redisplay
    // was asked for (the first pass), otherwise the idle callback. The game
    // registers render for both, so the page draws exactly once per frame the
    // browser shows, and not at all in a hidden tab.
    frame: function() {
      if (ABORT) return; // the game has ended: keep its last picture
      ColvWeb.fit();
      var func = ColvWeb.redisplay && GLUT.displayFunc ? GLUT.displayFunc : GLUT.idleFunc;
      ColvWeb.redisplay = false;
      if (func) {
        callUserCallback(function() { {{{ makeDynCall('v', 'func') }}}(); });
      }
      requestAnimationFrame(ColvWeb.frame);
    },

    // The page lays the canvas out; like a window system, this gives it as
    // many pixels as it covers on the screen (so it is sharp at any pixel
    // ratio) and hands each new size to the reshape callback before the next
    // frame, as GLUT does on the desktop. The size is checked every frame
    // because a change of pixel ratio alone (zoom, another monitor) fires no
    // resize of the canvas.
    width: 0,
    height: 0,
    fit: function() {
      var canvas = Module['canvas'];
      var ratio = window.devicePixelRatio || 1;
      var w = Math.max(1, Math.round(canvas.clientWidth * ratio));
      var h = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (w == ColvWeb.width && h == ColvWeb.height) return;
      ColvWeb.width = canvas.width = w;
      ColvWeb.height = canvas.height = h;
      ColvWeb.redisplay = true;
      if (GLUT.reshapeFunc) {
        callUserCallback(function() { {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(w, h); });
      }
    },

    // Inside glBegin/glEnd the emulation packs each vertex as its colour
    // followed by its position, and takes every glColor call as the colour of
    // the next vertex. So a vertex gets the current colour written in front of
    // it, as many times as there are vertices, whatever the colour calls did.
    vertex: function(x, y, z, w) {
      var at = GLImmediate.vertexCounter << 2;
      var bytes = GLImmediate.vertexDataU8;
      var c = ColvWeb.colour;
      bytes[at] = Math.round(c[0] * 255);
      bytes[at + 1] = Math.round(c[1] * 255);
      bytes[at + 2] = Math.round(c[2] * 255);
      bytes[at + 3] = Math.round(c[3] * 255);
      GLImmediate.vertexCounter++;
      GLImmediate.addRendererComponent(GLImmediate.COLOR, 4, GLctx.UNSIGNED_BYTE);
      var data = GLImmediate.vertexData;
      data[GLImmediate.vertexCounter++] = x;
      data[GLImmediate.vertexCounter++] = y;
      data[GLImmediate.vertexCounter++] = z;
      data[GLImmediate.vertexCounter++] = w;
      GLImmediate.addRendererComponent(GLImmediate.VERTEX, 4, GLctx.FLOAT);
    },

    // Throwing unwinds the game's stack back to the guarded callback, which
    // takes ExitStatus as an ordinary end, never as an error.
    end: function(status) {
      EXITSTATUS = status;
      ABORT = true;
      if (Module['onExit']) Module['onExit'](status);
      throw new ExitStatus(status);
    },
  },

  // The emulation also keeps a copy of each entry under emscripten_gl..., which
  // its other colour and vertex calls (glColor4ub, glVertex3fv, ...) use: they
  // are pointed here too.
  glColor4f__sig: 'vffff',
  glColor4f__deps: ['$ColvWeb', '$GLImmediate'],
  glColor4f: function(r, g, b, a) {
    var c = ColvWeb.colour;
    c[0] = Math.max(Math.min(r, 1), 0);
    c[1] = Math.max(Math.min(g, 1), 0);
    c[2] = Math.max(Math.min(b, 1), 0);
    c[3] = Math.max(Math.min(a, 1), 0);
    if (GLImmediate.mode < 0) {
      // Vertex arrays drawn outside glBegin/glEnd take it from here.
      GLImmediate.clientColor.set(c);
    }
  },
  emscripten_glColor4f: 'glColor4f',
  glColor3f__sig: 'vfff',
  glColor3f__deps: ['glColor4f'],
  glColor3f: function(r, g, b) { _glColor4f(r, g, b, 1); },

  glVertex2f__sig: 'vff',
  glVertex2f__deps: ['$ColvWeb', '$GLImmediateSetup'],
  glVertex2f: function(x, y) { ColvWeb.vertex(x, y, 0, 1); },
  glVertex3f__sig: 'vfff',
  glVertex3f__deps: ['$ColvWeb', '$GLImmediateSetup'],
  glVertex3f: function(x, y, z) { ColvWeb.vertex(x, y, z, 1); },
  glVertex4f__sig: 'vffff',
  glVertex4f__deps: ['$ColvWeb', '$GLImmediateSetup'],
  glVertex4f: function(x, y, z, w) { ColvWeb.vertex(x, y, z, w); },
  emscripten_glVertex2f: 'glVertex2f',
  emscripten_glVertex3f: 'glVertex3f',
  emscripten_glVertex4f: 'glVertex4f',

  // Emscripten runs the idle callback on a 4 ms timer, faster than any screen,
  // which starves the page; the frames come from glutMainLoop instead.
  glutIdleFunc__deps: ['$GLUT'],
  glutIdleFunc: function(func) { GLUT.idleFunc = func; },

  glutPostRedisplay__deps: ['$ColvWeb'],
  glutPostRedisplay: function() { ColvWeb.redisplay = true; },

  // The first frame reshapes to the canvas's size on the page (emscripten's
  // glutReshapeWindow would also drop the page's own layout of the canvas).
  glutMainLoop__deps: ['$ColvWeb', 'glutPostRedisplay'],
  glutMainLoop: function() {
    _glutPostRedisplay();
    requestAnimationFrame(ColvWeb.frame);
    // GLUT's loop never returns; neither does this one.
    throw 'unwind';
  },

  // exit() ends the program for good: no more frames and no more key
  // callbacks (both check ABORT), the last picture stays on the canvas, and
  // the page hears of it through Module.onExit. Emscripten's own keeps the
  // runtime alive when it is not built to exit, so its frames would go on.
  exit__deps: ['$ColvWeb'],
  exit: function(status) { ColvWeb.end(status); },
  proc_exit__deps: ['$ColvWeb'],
  proc_exit: function(code) { ColvWeb.end(code); },
});

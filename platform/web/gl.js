// Our GL kit's page side, linked with --js-library: the WebGL context, its one shader pair and one draw, GLUT's frames and keys, the game's output and its end.

mergeInto(LibraryManager.library, {
  $ColvWeb: {
    gl: null,
    projection: null,
    colour: -1,
    depth: -1,
    ended: false,
    lines: [[], [], []],
    // Arrows, function and paging keys go to GLUT's special callback, by key code.
    special: {37: 100, 38: 101, 39: 102, 40: 103, 33: 104, 34: 105, 36: 106, 35: 107, 45: 108,
              112: 1, 113: 2, 114: 3, 115: 4, 116: 5, 117: 6, 118: 7, 119: 8, 120: 9, 121: 10, 122: 11, 123: 12},
    // Keys with a character of their own that event.key names by name.
    named: {Escape: 27, Enter: 13, Tab: 9, Backspace: 8, Delete: 127},
    // Thrown by exit() to leave the game's stack; the callers below take it
    // as the game's end, never as an error.
    exited: {},

    // Runs one of the game's callbacks. exit() ends it quietly; any other
    // failure ends the game, tells the page, and is reported as thrown.
    call: function(f) {
      try {
        return f();
      } catch (e) {
        if (e === ColvWeb.exited) return 0;
        ColvWeb.ended = true;
        if (Module['onAbort']) Module['onAbort'](e);
        throw e;
      }
    },

    // One GLUT pass per animation frame, none in a hidden tab. The canvas
    // gets as many pixels as it covers on the screen, so it is sharp at any
    // pixel ratio; its size is looked at every frame, since a change of pixel
    // ratio alone (zoom, another monitor) fires no resize of the canvas.
    frame: function() {
      if (ColvWeb.ended) return;
      var canvas = Module['canvas'];
      var ratio = window.devicePixelRatio || 1;
      var w = Math.max(1, Math.round(canvas.clientWidth * ratio));
      var h = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (canvas.width != w) canvas.width = w;
      if (canvas.height != h) canvas.height = h;
      ColvWeb.call(function() { _colv_glut_frame(w, h); });
      requestAnimationFrame(ColvWeb.frame);
    },

    // GLUT gives the key callback the character typed, Caps Lock, Shift and
    // the keyboard's layout applied; the arrows and the like to the special
    // callback. Keys the game takes are not the browser's too.
    key: function(event) {
      if (ColvWeb.ended) return;
      var special = ColvWeb.special[event.keyCode], key = event.key;
      var code = special || ColvWeb.named[key];
      if (!code && key && key.length == 1 && !(event.ctrlKey || event.altKey || event.metaKey)) {
        code = key.charCodeAt(0);
        if (code > 127) code = 0;
      }
      if (code && ColvWeb.call(function() { return _colv_glut_key(code, !!special); })) event.preventDefault();
    },

    end: function(status) {
      ColvWeb.ended = true;
      if (Module['onExit']) Module['onExit'](status);
      throw ColvWeb.exited;
    },
  },

  colv_web_open__deps: ['$ColvWeb'],
  colv_web_open: function() {
    // As GLUT's window: colour with alpha, a depth buffer, no multisampling.
    var gl = Module['canvas'].getContext('webgl', {alpha: true, depth: true, stencil: false, antialias: false});
    if (!gl) return false;
    function shader(type, source) {
      var s = gl.createShader(type);
      gl.shaderSource(s, source);
      gl.compileShader(s);
      gl.attachShader(program, s);
    }
    // Positions come in the eye's space (the kit applies the modelview);
    // colours are the vertex's own, interpolated across each face.
    var program = gl.createProgram();
    shader(gl.VERTEX_SHADER, 'attribute vec4 c;attribute vec3 p;uniform mat4 m;varying vec4 v;' +
        'void main(){v=c;gl_Position=m*vec4(p,1.);}');
    shader(gl.FRAGMENT_SHADER, 'precision mediump float;varying vec4 v;void main(){gl_FragColor=v;}');
    gl.bindAttribLocation(program, 0, 'c');
    gl.bindAttribLocation(program, 1, 'p');
    gl.linkProgram(program);
    gl.useProgram(program);
    ColvWeb.projection = gl.getUniformLocation(program, 'm');
    // The one buffer, bound for good: the kit's vertex is 4 colour bytes and
    // 3 floats.
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.enableVertexAttribArray(0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(0, 4, gl.UNSIGNED_BYTE, true, 16, 0);
    gl.vertexAttribPointer(1, 3, gl.FLOAT, false, 16, 4);
    ColvWeb.gl = gl;
    return true;
  },

  colv_web_draw__deps: ['$ColvWeb'],
  colv_web_draw: function(first, count) {
    var gl = ColvWeb.gl;
    gl.bufferData(gl.ARRAY_BUFFER, HEAPU8.subarray(first, first + 16 * count), gl.STREAM_DRAW);
    gl.drawArrays(gl.TRIANGLES, 0, count);
  },

  colv_web_clear__deps: ['$ColvWeb'],
  colv_web_clear: function(mask, colour, depth) {
    var gl = ColvWeb.gl;
    if (colour != ColvWeb.colour) {
      ColvWeb.colour = colour;
      gl.clearColor((colour & 255) / 255, (colour >>> 8 & 255) / 255, (colour >>> 16 & 255) / 255, (colour >>> 24) / 255);
    }
    if (depth != ColvWeb.depth) gl.clearDepth(ColvWeb.depth = depth);
    gl.clear(mask);
  },

  colv_web_viewport__deps: ['$ColvWeb'],
  colv_web_viewport: function(x, y, width, height) {
    ColvWeb.gl.viewport(x, y, width, height);
  },

  colv_web_depth__deps: ['$ColvWeb'],
  colv_web_depth: function(test, func) {
    var gl = ColvWeb.gl;
    if (test) gl.enable(gl.DEPTH_TEST);
    else gl.disable(gl.DEPTH_TEST);
    gl.depthFunc(func);
  },

  colv_web_projection__deps: ['$ColvWeb'],
  colv_web_projection: function(matrix) {
    ColvWeb.gl.uniformMatrix4fv(ColvWeb.projection, false, HEAPF32.subarray(matrix >> 2, (matrix >> 2) + 16));
  },

  // The page's key listener comes before this one, so it can keep Escape
  // for leaving full screen.
  colv_web_loop__deps: ['$ColvWeb'],
  colv_web_loop: function() {
    window.addEventListener('keydown', ColvWeb.key, true);
    if (Module['onStart']) Module['onStart']();
    requestAnimationFrame(ColvWeb.frame);
  },

  // The game's standard output and errors, line by line, to the page.
  fd_write__deps: ['$ColvWeb'],
  fd_write: function(fd, iov, iovcnt, written) {
    var line = ColvWeb.lines[fd], total = 0;
    for (var i = 0; i < iovcnt; i++) {
      var start = HEAP32[iov + 8 * i >> 2], length = HEAP32[iov + 8 * i + 4 >> 2];
      for (var k = start; k < start + length; k++) {
        if (HEAPU8[k] != 10) {
          line.push(HEAPU8[k]);
          continue;
        }
        var text = new TextDecoder().decode(new Uint8Array(line));
        line.length = 0;
        (fd == 1 ? Module['print'] : Module['printErr'])(text);
      }
      total += length;
    }
    HEAP32[written >> 2] = total;
    return 0;
  },

  // exit() ends the program for good: no more frames and no more keys, the
  // last picture stays on the canvas, and the page hears of it.
  exit__deps: ['$ColvWeb'],
  exit: function(status) { ColvWeb.end(status); },
  proc_exit__deps: ['$ColvWeb'],
  proc_exit: function(status) { ColvWeb.end(status); },
});

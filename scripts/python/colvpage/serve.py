"""A static file server on 127.0.0.1 for the browser tests and the play scripts.

    with StaticServer("build/web") as srv:
        print(srv.url)                    # http://127.0.0.1:PORT/
    with StaticServer(root, isolated=True, extra={"/game.elf": "build/x/colv.elf"}) as srv:
        ...

It listens on loopback only, on a free port unless one is given. `isolated`
adds the cross-origin isolation headers that pages using SharedArrayBuffer
need (the console emulator's threads). `extra` maps URL paths to files
outside the root. `head` is HTML put first in the <head> of every page
served (a test's scripts, run before the page's own in any browser). Every
path served, and every path asked for but missing, is recorded, so a test
can show that the page found all it needed here.

It is also the proxy of a browser that is given one (Firefox, WebKit): a
request for any other host (an absolute address, or CONNECT for HTTPS) is
failed (the connection closed with no answer) and its address listed in
`blocked`. Standard library only.
"""

import http.server
import mimetypes
import os
import posixpath
import threading
import urllib.parse

# Types the standard table lacks or gets wrong on some machines.
TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".html": "text/html; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".data": "application/octet-stream",
    ".elf": "application/octet-stream",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".css": "text/css",
}


def content_type(path):
    ext = os.path.splitext(path)[1].lower()
    return TYPES.get(ext) or mimetypes.guess_type(path)[0] or "application/octet-stream"


class StaticServer:
    def __init__(self, root, isolated=False, extra=None, port=0, head=""):
        self.root = os.path.realpath(root)
        self.isolated = isolated
        self.head = head.encode()
        self.blocked = []  # addresses of other hosts asked for through the proxy
        self.extra = {k: os.path.realpath(v) for k, v in (extra or {}).items()}
        self.requests = []  # paths served
        self.missing = []  # paths asked for and not found
        self._lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server._serve(self, body=True)

            def do_HEAD(self):
                server._serve(self, body=False)

            def do_CONNECT(self):
                server._refuse(self, self.path)

            def log_message(self, *args):
                pass

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self._httpd.daemon_threads = True
        self.port = self._httpd.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)

    def _file_for(self, url_path):
        if url_path in self.extra:
            return self.extra[url_path]
        rel = posixpath.normpath(url_path).lstrip("/")
        if rel.startswith(".."):
            return None
        path = os.path.realpath(os.path.join(self.root, rel))
        # No path may leave the root, whatever links or dots it holds.
        if path != self.root and not path.startswith(self.root + os.sep):
            return None
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        return path

    def _refuse(self, handler, address):
        with self._lock:
            self.blocked.append(address)
        # No answer at all: the browser sees a failed request, as with no
        # network, and not a page of the other host's (an error status is one).
        handler.close_connection = True

    def _serve(self, handler, body):
        parts = urllib.parse.urlsplit(handler.path)
        # As a proxy, only this server's own address is served.
        if parts.scheme and (parts.hostname, parts.port) != ("127.0.0.1", self.port):
            self._refuse(handler, handler.path)
            return
        url_path = urllib.parse.unquote(parts.path)
        path = self._file_for(url_path)
        if path is None or not os.path.isfile(path):
            with self._lock:
                self.missing.append(url_path)
            handler.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        if self.head and path.endswith(".html"):
            data = data.replace(b"<head>", b"<head>" + self.head, 1)
        with self._lock:
            self.requests.append(url_path)
        handler.send_response(200)
        handler.send_header("Content-Type", content_type(path))
        handler.send_header("Content-Length", str(len(data)))
        handler.send_header("Cache-Control", "no-store")
        if self.isolated:
            handler.send_header("Cross-Origin-Opener-Policy", "same-origin")
            handler.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            handler.send_header("Cross-Origin-Resource-Policy", "same-origin")
        handler.end_headers()
        if body:
            try:
                handler.wfile.write(data)
            except (BrokenPipeError, ConnectionResetError):
                pass

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._httpd.shutdown()
        self._httpd.server_close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def main():
    import argparse
    import signal

    # Blocked before the server's thread starts, so only sigwait sees them.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})

    parser = argparse.ArgumentParser(description="Serve a folder on 127.0.0.1 until Ctrl-C.")
    parser.add_argument("root")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--isolated", action="store_true", help="add the cross-origin isolation headers")
    parser.add_argument("--extra", action="append", default=[], metavar="URLPATH=FILE")
    parser.add_argument("--page", default="", help="the page to print the address of")
    args = parser.parse_args()
    extra = dict(item.split("=", 1) for item in args.extra)
    with StaticServer(args.root, isolated=args.isolated, extra=extra, port=args.port) as srv:
        print(f"Serving on {srv.url}{args.page}  (Ctrl-C stops)", flush=True)
        signal.sigwait({signal.SIGINT, signal.SIGTERM})


if __name__ == "__main__":
    main()

"""The emulator pages' thread mending (platform/psp/console/play/threads.js) in headless Chromium: Atomics.waitAsync on the page and in its workers, and the idle workers settled at the first picture.

    test_threads.py

No emulator: a page with the script alone, served cross-origin isolated as
the emulator's pages are, so SharedArrayBuffer and Atomics.waitAsync exist.
"""

import os
import unittest

from colvpage.cdp import Browser
from colvpage.serve import StaticServer
from harness.emulator import PLAY

HERE = os.path.dirname(os.path.abspath(__file__))

# What a thread's script reports of its scope: its name, the answer of a wait
# that the browser answers at once, and whether waitAsync still reads as the
# browser's own (the core checks that text).
PROBE = """
  const cell = new Int32Array(new SharedArrayBuffer(4));
  async function probe(name) {
    const answer = Atomics.waitAsync(cell, 0, 1);
    // The core calls answer.value.then(...) whatever the answer.
    return [name, answer.async, typeof answer.value.then, await answer.value,
            Atomics.waitAsync.toString().includes("[native code]")];
  }
"""

# A worker of the core's kind: its script answers its first message, which
# the page sends at once, before the script could have run.
WORKER = "(() => { const src = %r + 'onmessage = async () => postMessage(await probe(self.name));';" \
    " const url = URL.createObjectURL(new Blob([src], {type: 'text/javascript'}));" \
    " return new Promise(done => { const w = new Worker(url, %s); w.onmessage = e => done(e.data);" \
    " w.onerror = e => done(['error', e.message]); w.postMessage('go'); }); })()"


class ThreadsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = StaticServer(os.path.join(HERE, "threads"), isolated=True,
                                  extra={"/threads.js": os.path.join(PLAY, "threads.js")}).start()
        cls.browser = Browser()
        cls.page = cls.browser.open(cls.server.url + "index.html")
        cls.page.wait_for("window.colvThreadsMended === true && crossOriginIsolated", what="the mended page")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.stop()

    def test_a_wait_answered_at_once_carries_a_promise_everywhere(self):
        page = self.page.evaluate("(async () => { %s return await probe('page'); })()" % PROBE)
        self.assertEqual(page, ["page", False, "function", "not-equal", True])
        for options, name in [("{name: 'em-pthread'}", "em-pthread"), ("{}", "")]:
            with self.subTest(options=options):
                self.assertEqual(self.page.evaluate(WORKER % (PROBE, options)), [name, False, "function", "not-equal", True])

    def test_a_real_wait_is_the_browsers_own(self):
        # Asynchronous answers pass through untouched: notified, the wait ends "ok".
        result = self.page.evaluate(
            "(async () => { const c = new Int32Array(new SharedArrayBuffer(4));"
            " const w = Atomics.waitAsync(c, 0, 0); Atomics.notify(c, 0);"
            " return [w.async, await w.value]; })()")
        self.assertEqual(result, [True, "ok"])

    def test_module_workers_start_as_they_are(self):
        result = self.page.evaluate(
            "(() => { const src = 'postMessage(typeof self.colvThreadsMended)';"
            " const url = URL.createObjectURL(new Blob([src], {type: 'text/javascript'}));"
            " return new Promise(done => { const w = new Worker(url, {type: 'module'});"
            " w.onmessage = e => done(e.data); w.onerror = e => done(['error', e.message]); }); })()")
        self.assertEqual(result, "undefined")


# The runtime's side of the thread starts: each worker echoes the commands it
# receives; the page marks a worker busy as the core's runtime does (its
# pthread_ptr), settles the idle ones, then sends each a "run" and, after it,
# a mailbox check. Messages keep their order, so a worker that echoes the
# check but not the run never got the run.
SETTLE = """(async () => {
  const url = URL.createObjectURL(new Blob(['onmessage = e => postMessage(e.data.cmd)'], {type: 'text/javascript'}));
  const start = () => { const w = new Worker(url, {name: 'em-pthread'}); w.seen = [];
                        w.onmessage = e => w.seen.push(e.data); return w; };
  const idle = start(), busy = start(), freed = start();
  busy.pthread_ptr = 8; freed.pthread_ptr = 16;
  const settled = colvSettleIdleWorkers();
  freed.pthread_ptr = 0;  // its thread ended after the first picture
  const later = start();
  const workers = {idle, busy, freed, later};
  for (const w of Object.values(workers)) {
    w.postMessage({cmd: 'run', pthread_ptr: 24});
    w.postMessage({cmd: 'checkMailbox'});
  }
  await new Promise(done => { const poll = () => Object.values(workers).every(w => w.seen.includes('checkMailbox'))
                                             ? done() : setTimeout(poll, 10); poll(); });
  const seen = {};
  for (const [name, w] of Object.entries(workers)) seen[name] = w.seen;
  return {settled, held: colvHeldThreadStarts.map(m => m.pthread_ptr), seen};
})()"""


class SettleTest(unittest.TestCase):
    """Idle workers settled at the first picture never start a thread; the others run theirs."""

    def test_only_workers_idle_when_settled_hold_back_thread_starts(self):
        server = StaticServer(os.path.join(HERE, "threads"), isolated=True,
                              extra={"/threads.js": os.path.join(PLAY, "threads.js")}).start()
        self.addCleanup(server.stop)
        browser = Browser()
        self.addCleanup(browser.close)
        page = browser.open(server.url + "index.html")
        page.wait_for("window.colvThreadsMended === true && crossOriginIsolated", what="the mended page")
        result = page.evaluate(SETTLE)
        self.assertEqual(result["settled"], 1)
        self.assertEqual(result["held"], [24])
        for name, seen in [
            ("idle", ["checkMailbox"]),  # its run held back, later messages still delivered
            ("busy", ["run", "checkMailbox"]),  # running a thread when settled
            ("freed", ["run", "checkMailbox"]),  # busy when settled, idle afterwards
            ("later", ["run", "checkMailbox"]),  # started after the first picture
        ]:
            with self.subTest(worker=name):
                self.assertEqual(result["seen"][name], seen)


if __name__ == "__main__":
    unittest.main(verbosity=2)

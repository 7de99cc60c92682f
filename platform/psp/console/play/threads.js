// Mends the emulator core's threading runtime for a plain browser: runs first on the page and in every worker it starts.
"use strict";

(function mendThreads(scope) {
    if (scope.colvThreadsMended) return;
    scope.colvThreadsMended = true;

    // The core's runtime waits for a thread's mailbox with
    // Atomics.waitAsync(...).value.then(...). When the mailbox has already
    // changed, the browser answers at once ({async: false, value:
    // "not-equal"}) with no promise, the call throws, and that thread serves
    // no more requests. A resolved promise in that answer lets the runtime
    // read its mailbox as it would after a real wait.
    const native = scope.Atomics && scope.Atomics.waitAsync;
    if (typeof native === "function") {
        const mended = function waitAsync(...args) {
            const answer = Reflect.apply(native, this, args);
            return answer.async ? answer : { async: false, value: Promise.resolve(answer.value) };
        };
        // The core asks whether waitAsync is the browser's own (its source
        // text says "[native code]") and takes another path if not.
        const source = native.toString();
        Object.defineProperty(mended, "toString", { value: () => source });
        scope.Atomics.waitAsync = mended;
    }

    // The core's threads are workers started from a script of its own (a blob
    // on this page); each gets this same mending before that script runs. A
    // classic worker runs the wrapper and then the script with importScripts,
    // so it is in place before the worker's first message. Module workers are
    // left as they are: the core starts none, and an import could not run
    // before their first message.
    const Native = scope.Worker;
    if (typeof Native !== "function") return;
    const prelude = "(" + mendThreads.toString() + ")(self);\n";
    const wrappers = new Map();
    function wrapperFor(url) {
        let wrapper = wrappers.get(url);
        if (!wrapper) {
            const body = prelude + "importScripts(" + JSON.stringify(url) + ");\n";
            wrapper = URL.createObjectURL(new Blob([body], { type: "text/javascript" }));
            wrappers.set(url, wrapper);
        }
        return wrapper;
    }
    // Every worker this scope started, for settling the idle ones (below).
    const started = [];
    const held = [];
    scope.Worker = class Worker extends Native {
        constructor(url, options) {
            if (options && options.type === "module") {
                super(url, options);
            } else {
                // Absolute first: a relative address means nothing inside a blob.
                super(wrapperFor(new URL(String(url), scope.location.href).href), options);
            }
            this.colvSettled = false;
            started.push(this);
        }
        postMessage(message, ...rest) {
            if (this.colvSettled && message && message.cmd === "run") {
                held.push(message);
                return;
            }
            super.postMessage(message, ...rest);
        }
    };

    // The core crashes while it boots when the threads it starts on its idle
    // pooled workers after its first picture (its IO manager, its thread
    // pool) run: they abort at their first condition-variable wait and the
    // loader then reads out of bounds. It boots and plays with those threads
    // never running. So, once the first picture is drawn, every worker then
    // not running a thread (the runtime's pthread_ptr is 0 or unset) is
    // settled: the runtime's "run" command, which would start a thread on it,
    // is held back and never delivered. Workers started later run as usual.
    scope.colvSettleIdleWorkers = function settleIdleWorkers() {
        for (const worker of started) {
            if (!worker.pthread_ptr) worker.colvSettled = true;
        }
        return started.filter((worker) => worker.colvSettled).length;
    };
    scope.colvHeldThreadStarts = held;
})(self);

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
    scope.Worker = class Worker extends Native {
        constructor(url, options) {
            if (options && options.type === "module") {
                super(url, options);
            } else {
                // Absolute first: a relative address means nothing inside a blob.
                super(wrapperFor(new URL(String(url), scope.location.href).href), options);
            }
        }
    };
})(self);

// Loads the emulator's frontend and starts it on the program the page's address names (?program=NAME), from files served here only.
// Both emulator pages (the tests' and the player's) load only threads.js and
// this file, so the frontend's scripts are listed once, here, in the order
// they depend on each other.
"use strict";

const FRONTEND_SCRIPTS = ["emulator.js", "nipplejs.js", "shaders.js", "storage.js", "gamepad.js", "GameManager.js",
    "compression.js"];

function loadScript(name) {
    return new Promise((loaded, failed) => {
        const script = document.createElement("script");
        script.src = "data/src/" + name;
        script.onload = loaded;
        script.onerror = () => failed(new Error("frontend script missing: " + name));
        document.body.appendChild(script);
    });
}

(async function start() {
    for (const name of FRONTEND_SCRIPTS) {
        await loadScript(name);
    }
    // The core was unpacked from its 7-zip archive at set-up, so the frontend
    // takes its script and WebAssembly as they are instead of fetching the
    // archive and unpacking it in a worker.
    EmulatorJS.prototype.downloadGameCore = async function () {
        const get = async (name) => {
            const response = await fetch("core/" + name);
            if (!response.ok) throw new Error("core file missing: " + name);
            return new Uint8Array(await response.arrayBuffer());
        };
        const core = JSON.parse(new TextDecoder().decode(await get("core.json")));
        this.extensions = core.extensions;
        this.coreName = core.name;
        this.repository = core.repo;
        this.defaultCoreOpts = core.options;
        this.enableMouseLock = core.options.supportsMouse;
        this.retroarchOpts = core.retroarchOpts;
        this.saveFileExt = core.save;
        this.checkCoreCompatibility(JSON.parse(new TextDecoder().decode(await get("build.json"))));
        this.webgl2Enabled = true;
        this.initGameCore(await get("ppsspp_libretro.js"), await get("ppsspp_libretro.wasm"));
    };

    const program = new URLSearchParams(location.search).get("program");
    window.EJS_emulator = new EmulatorJS("#game", {
        gameUrl: "program/" + program,
        dataPath: "data/",
        system: "psp",
        threads: true,
        startOnLoad: true,
        disableDatabases: true,
        disableLocalStorage: true,
        noAutoFocus: false,
        shaders: {},
        filePaths: {},
        // The whole 480 x 272 screen, not its middle 270 rows stretched to 16:9.
        defaultOptions: { ppsspp_cropto16x9: "disabled" },
    });

    // At the first picture the core's idle workers are settled (threads.js says why).
    (function settleAtFirstPicture() {
        let drawn = false;
        try {
            const emulator = window.EJS_emulator;
            drawn = emulator.started && emulator.gameManager && emulator.gameManager.getFrameNum() > 0;
        } catch (notYet) {
            // The core's module is not ready to answer yet.
        }
        if (drawn) {
            window.colvSettledWorkers = window.colvSettleIdleWorkers();
        } else {
            requestAnimationFrame(settleAtFirstPicture);
        }
    })();
})();

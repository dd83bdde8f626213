// The page's engine: runs our programs, compiled to WebAssembly, in a Web
// Worker, one run at a time, each in a fresh instance whose in-memory file
// system is the run's working folder. What a run writes is what the program
// writes for the same command line.
//
//   const engine = KivEngine.start();
//   await engine.ready;
//   const result = await engine.run({program, args, files, folders, key});
//   // files: [{name, data}], data a Uint8Array, or a Blob (a chosen File)
//   // read only when its run starts, so that a queue of hundreds of
//   // pictures holds none of their bytes; folders: names of folders made
//   // (empty) before the run, such as the folder a program writes into
//   // result: {code, stdout, stderr, files: [{name, data}], cancelled}
//
//   const game = engine.play(hexBytes, sampleRate, message => ...);
//   // a game run on the simulated device, in a worker of its own, at the
//   // device's speed; message: {type: 'frame', screen (128x64 bytes, 1
//   // lit), samples (the speaker, -1..1, at sampleRate), seconds, frames,
//   // busy (the share of real time the simulation took), presses (the
//   // presses made, a BUTTON@T+HOLD line each as hexrun's --input takes
//   // them; only when they changed)} or
//   // {type: 'failed', message}
//   game.buttons(mask);  // bit 0 up, 1 right, 2 left, 3 down, 4 A, 5 B
//   game.stop();
//
//   const alone = await engine.runAlone(job, seconds);
//   // one run kept apart from the engine's others, stopped after
//   // `seconds`: a result, with timedOut or failed set when it did not end
//   // by itself. It runs in an instance of its own (its own memory and
//   // module state, as every run) on one of a few workers kept for such
//   // runs, each taking the next when one ends; a run past its time, or
//   // whose worker dies, has its worker terminated, and a fresh one takes
//   // its place.
//
// kiv-wasm.js, loaded before this file, holds the module's JavaScript
// (KIV_MODULE_SOURCE) and its WebAssembly, deflated and in base64
// (KIV_WASM). Both are in scripts rather than fetched so that the page works
// opened from the file system, where a page may fetch nothing, and the
// worker is made from a Blob for the same reason.
'use strict';

var KivEngine = (function () {

    // The worker's code. It runs in the worker, from this function's text,
    // after the module's JavaScript (which defines createKivModule).
    function workerMain() {
        let compiled = null;  // the WebAssembly.Module, compiled once

        async function inflate(deflated) {
            const stream = new Blob([deflated]).stream().pipeThrough(new DecompressionStream('deflate'));
            return new Response(stream).arrayBuffer();
        }

        // Folders of a name ('card/list.txt' needs 'card').
        function makeFolders(FS, name) {
            const parts = name.split('/').slice(0, -1);
            let path = '';
            for (const part of parts) {
                path += (path ? '/' : '') + part;
                if (!FS.analyzePath(path).exists) FS.mkdir(path);
            }
        }

        // Every file under the folder, by its name relative to it.
        function filesUnder(FS, folder, prefix, found) {
            for (const entry of FS.readdir(folder)) {
                if (entry === '.' || entry === '..') continue;
                const path = folder + '/' + entry;
                const name = prefix + entry;
                if (FS.isDir(FS.stat(path).mode)) filesUnder(FS, path, name + '/', found);
                else found.push({name, data: FS.readFile(path)});
            }
            return found;
        }

        function sameBytes(a, b) {
            if (a.length !== b.length) return false;
            for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
            return true;
        }

        // A fresh instance of the compiled module, its output to `print`
        // and `printErr`.
        function instance(print, printErr) {
            return createKivModule({
                noInitialRun: true, print, printErr,
                instantiateWasm(imports, receive) {
                    WebAssembly.instantiate(compiled, imports).then(made => receive(made, compiled));
                    return {};
                },
            });
        }

        async function run(job) {
            let stdout = '', stderr = '';
            const module = await instance(text => { stdout += text + '\n'; }, text => { stderr += text + '\n'; });
            const FS = module.FS;
            FS.mkdir('/run');
            FS.chdir('/run');
            for (const folder of job.folders || []) makeFolders(FS, folder + '/');
            const given = new Map();
            for (const file of job.files || []) {
                const data = file.data instanceof Blob ? new Uint8Array(await file.data.arrayBuffer()) : file.data;
                makeFolders(FS, file.name);
                FS.writeFile(file.name, data);
                given.set(file.name, data);
            }
            let code;
            try {
                code = module.callMain([job.program].concat(job.args || []));
            } catch (error) {
                // An abort: memory ran out, or the module failed. What the
                // module says of it (where it was built, how to build it
                // for more) is for the console, not for the person.
                const what = String(error && error.message || error);
                console.error(job.program + ': ' + what);
                stderr += (/memory|Cannot enlarge/i.test(what)
                    ? 'ERROR: the page ran out of memory for this work\n'
                    : 'ERROR: ' + job.program + ' stopped on a fault of its own\n');
                code = 70;
            }
            const files = filesUnder(FS, '/run', '', [])
                .filter(file => !given.has(file.name) || !sameBytes(given.get(file.name), file.data))
                .map(file => ({name: file.name, data: file.data.slice()}));
            return {code, stdout, stderr, files, cancelled: false};
        }

        // A game played: one instance kept, run a slice of the device's time
        // at a time, as much as real time has passed (at most a tenth of a
        // second, so that a slow machine slows the game rather than jumps).
        let game = null;

        async function play(hex, sampleRate) {
            const module = await instance(() => {}, () => {});
            const text = module._malloc(hex.length);
            module.HEAPU8.set(hex, text);
            const refused = module._kivPlayLoad(text, hex.length);
            module._free(text);
            if (refused) {
                self.postMessage({type: 'failed', message: module.UTF8ToString(module._kivPlayMessage())});
                return;
            }
            game = {module, held: 0, sampleRate, count: module._malloc(4), last: performance.now(), timer: 0};
            tick();
        }

        function tick() {
            const module = game.module;
            const now = performance.now();
            const elapsed = Math.min(0.1, (now - game.last) / 1000);
            game.last = now;
            const crashed = module._kivPlayRun(elapsed, game.held);
            const busy = elapsed > 0 ? (performance.now() - now) / 1000 / elapsed : 0;
            const at = module._kivPlayScreen();
            const screen = module.HEAPU8.slice(at, at + 128 * 64);
            const sound = module._kivPlaySound(game.sampleRate, game.count) >> 2;
            const samples = module.HEAPF32.slice(sound, sound + module.HEAP32[game.count >> 2]);
            // The presses made, as hexrun's --input takes them, when they changed.
            const presses = module.UTF8ToString(module._kivPlayPresses());
            self.postMessage({type: 'frame', screen, samples, seconds: module._kivPlaySeconds(),
                              frames: module._kivPlayFrames(), busy,
                              presses: presses !== game.presses ? (game.presses = presses) : undefined},
                             [screen.buffer, samples.buffer]);
            if (crashed) {
                self.postMessage({type: 'failed', message: module.UTF8ToString(module._kivPlayMessage())});
                game = null;
                return;
            }
            game.timer = setTimeout(tick, 1000 / 60);
        }

        self.onmessage = async event => {
            const message = event.data;
            if (message.type === 'play') {
                await play(message.hex, message.sampleRate);
            } else if (message.type === 'buttons') {
                if (game) game.held = message.mask;
            } else if (message.type === 'start') {
                try {
                    compiled = message.module || await WebAssembly.compile(await inflate(message.wasm));
                    self.postMessage({type: 'ready', module: compiled});
                } catch (error) {
                    self.postMessage({type: 'failed', message: String(error && error.message || error)});
                }
            } else if (message.type === 'run') {
                let result;
                try {
                    result = await run(message.job);
                } catch (error) {
                    result = {code: 70, stdout: '', stderr: 'ERROR: ' + String(error && error.message || error) + '\n',
                              files: [], cancelled: false};
                }
                self.postMessage({type: 'done', id: message.id, result}, result.files.map(file => file.data.buffer));
            }
        };
    }

    function decodeBase64(text) {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // Runs a worker serves before a fresh one takes over: each run's
    // instance is garbage once it ends, but a worker's heap is collected
    // only now and then, and a few hundred pictures in a row would hold
    // many instances' memory meanwhile. The successor gets the compiled
    // module, with the code the browser optimised, so it starts at once.
    const runsPerWorker = 32;

    function start() {
        const waiting = [];     // jobs not yet sent: {id, job, resolve}
        const running = new Map();  // id -> resolve
        let nextId = 1;
        let worker = null;
        let readyState = 'starting';   // then 'ready', 'restarting' or 'failed'
        let compiledModule = null;
        let runsOnWorker = 0;
        let source = null;

        function finishRunning(error) {
            for (const [, finish] of running) {
                finish({code: 70, stdout: '', stderr: 'ERROR: ' + error.message + '\n', files: [], cancelled: false});
            }
            running.clear();
        }

        // A worker started from the module's bytes, or from the module
        // compiled by its predecessor.
        function spawn(startMessage, transfer, resolve, reject) {
            const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
            worker = new Worker(url);
            URL.revokeObjectURL(url);
            runsOnWorker = 0;
            const self = worker;
            worker.onmessage = event => {
                if (self !== worker) return;
                const message = event.data;
                if (message.type === 'ready') {
                    compiledModule = message.module;
                    readyState = 'ready';
                    resolve();
                    sendNext();
                } else if (message.type === 'failed') {
                    readyState = 'failed';
                    reject(new Error(message.message));
                } else if (message.type === 'done') {
                    const finish = running.get(message.id);
                    running.delete(message.id);
                    if (finish) finish(message.result);
                    sendNext();
                }
            };
            worker.onerror = event => {
                if (self !== worker) return;
                event.preventDefault();
                console.error('the worker: ' + event.message);
                const error = new Error('the worker failed');
                if (readyState === 'starting') {
                    readyState = 'failed';
                    reject(error);
                    return;
                }
                // A run that brought its worker down fails alone: a fresh
                // worker takes the runs after it.
                finishRunning(error);
                restart();
            };
            worker.postMessage(startMessage, transfer);
        }

        function restart() {
            worker.terminate();
            readyState = 'restarting';
            spawn({type: 'start', module: compiledModule}, [], () => {}, () => { readyState = 'failed'; });
        }

        const ready = new Promise((resolve, reject) => {
            try {
                if (typeof WebAssembly !== 'object' || typeof DecompressionStream !== 'function' ||
                    typeof KIV_MODULE_SOURCE !== 'string' || typeof KIV_WASM !== 'string') {
                    throw new Error('this browser cannot run the page (it needs WebAssembly and DecompressionStream)');
                }
                source = KIV_MODULE_SOURCE + '\n(' + workerMain.toString() + ')();\n';
                const wasm = decodeBase64(KIV_WASM);
                spawn({type: 'start', wasm}, [wasm.buffer], resolve, reject);
            } catch (error) {
                readyState = 'failed';
                reject(error instanceof Error ? error : new Error(String(error)));
            }
        });

        function sendNext() {
            if (readyState !== 'ready' || running.size > 0 || waiting.length === 0) return;
            if (runsOnWorker >= runsPerWorker) {
                restart();
                return;
            }
            ++runsOnWorker;
            const next = waiting.shift();
            running.set(next.id, next.resolve);
            worker.postMessage({type: 'run', id: next.id, job: next.job});
            // Each run made, in the page's performance timeline: the tests
            // count them (one change of a control, one run of each result).
            if (typeof performance === 'object' && performance.mark)
                performance.mark('kiv-run', {detail: {program: next.job.program, key: next.job.key}});
        }

        // Queues a run. A job still waiting with the same key is dropped:
        // only the newest settings of a picture are worth running.
        function run(job) {
            return new Promise(resolve => {
                if (job.key !== undefined) {
                    for (let i = waiting.length - 1; i >= 0; i--) {
                        if (waiting[i].job.key === job.key) {
                            waiting[i].resolve({code: null, stdout: '', stderr: '', files: [], cancelled: true});
                            waiting.splice(i, 1);
                        }
                    }
                }
                const files = (job.files || []).map(file => ({name: file.name, data: file.data}));
                waiting.push({id: nextId++, job: {program: job.program, args: job.args || [], files,
                                                  folders: job.folders || [], key: job.key},
                              resolve});
                sendNext();
            });
        }

        // A game played in a worker of its own (the runs go on beside it),
        // started from the module the engine compiled.
        function play(hex, sampleRate, onMessage) {
            const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
            const player = new Worker(url);
            URL.revokeObjectURL(url);
            let stopped = false;
            player.onmessage = event => {
                const message = event.data;
                if (message.type === 'ready') player.postMessage({type: 'play', hex, sampleRate}, [hex.buffer]);
                else if (message.type === 'frame' || message.type === 'failed') {
                    if (!stopped) onMessage(message);
                    if (message.type === 'failed') stop();
                }
            };
            player.onerror = event => {
                event.preventDefault();
                console.error('the game\'s worker: ' + event.message);
                if (!stopped) onMessage({type: 'failed', message: 'the game\'s run failed, and was stopped'});
                stop();
            };
            function stop() {
                stopped = true;
                player.terminate();
            }
            ready.then(() => player.postMessage({type: 'start', module: compiledModule}),
                       error => onMessage({type: 'failed', message: error.message}));
            return {buttons: mask => { if (!stopped) player.postMessage({type: 'buttons', mask}); }, stop};
        }

        // The workers of runAlone(): idle ones wait for the next run, and
        // are ended after a while without one.
        const idleAlone = [];  // {worker, runs, idleTimer}
        const aloneIdleSeconds = 10;

        // A worker for one run: an idle one, or a fresh one started from the
        // module the engine compiled. Null when none could start.
        function takeAlone() {
            const idle = idleAlone.pop();
            if (idle) {
                clearTimeout(idle.idleTimer);
                return Promise.resolve(idle);
            }
            return new Promise(resolve => {
                const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
                const worker = new Worker(url);
                URL.revokeObjectURL(url);
                worker.onmessage = event => {
                    if (event.data.type === 'ready') resolve({worker, runs: 0, idleTimer: 0});
                    else if (event.data.type === 'failed') { worker.terminate(); resolve(null); }
                };
                worker.onerror = event => {
                    event.preventDefault();
                    worker.terminate();
                    resolve(null);
                };
                worker.postMessage({type: 'start', module: compiledModule});
            });
        }

        // A worker whose run ended by itself takes the next, unless it has
        // served its share of runs (see runsPerWorker).
        function releaseAlone(alone) {
            alone.worker.onmessage = null;
            alone.worker.onerror = null;
            if (++alone.runs >= runsPerWorker) {
                alone.worker.terminate();
                return;
            }
            alone.idleTimer = setTimeout(() => {
                const at = idleAlone.indexOf(alone);
                if (at >= 0) idleAlone.splice(at, 1);
                alone.worker.terminate();
            }, aloneIdleSeconds * 1000);
            idleAlone.push(alone);
        }

        // One run on a worker kept for such runs, ended after `seconds`: for
        // work that must not take the other runs down with it (a game of a
        // collection, run for its title screen). The result says
        // `timedOut` when the time ran out, `failed` when the worker died;
        // either way that worker is terminated, and the next run gets
        // another.
        function runAlone(job, seconds) {
            const failed = {code: null, stdout: '', stderr: '', files: [], cancelled: false, failed: true};
            return ready.then(takeAlone, () => null).then(alone => new Promise(resolve => {
                if (!alone) {
                    resolve(failed);
                    return;
                }
                let timer = 0;
                function finish(result, reuse) {
                    clearTimeout(timer);
                    if (reuse) releaseAlone(alone);
                    else alone.worker.terminate();
                    resolve(Object.assign({code: null, stdout: '', stderr: '', files: [], cancelled: false}, result));
                }
                alone.worker.onmessage = event => {
                    if (event.data.type === 'done') finish(event.data.result, true);
                };
                alone.worker.onerror = event => {
                    event.preventDefault();
                    finish({failed: true}, false);
                };
                timer = setTimeout(() => finish({timedOut: true}, false), seconds * 1000);
                alone.worker.postMessage({type: 'run', id: 1, job: {program: job.program, args: job.args || [],
                                                                    files: job.files || [], folders: job.folders || []}});
            }));
        }

        return {ready, run, play, runAlone};
    }

    return {start};
})();

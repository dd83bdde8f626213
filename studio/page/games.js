// games.js: the Games tab. A game's .hex played on the simulated device (the
// chip, the display, the buttons and the speaker) at the device's speed, its
// screen drawn as the display shows it, the keyboard its buttons; the screen
// shown can be taken as the game's cover, on the Covers tab. Runs hexrun's
// simulation (the engine's play), the Card tab hands it games (games.play).
// The play so far is run again by hexrun itself, with the presses made
// (--input), for its GIF (--gif) or its screen at a time (--seconds).
'use strict';

(function () {

const {el, commandLine, stem, fileBytes, downloadLink, revokeUrlsIn, messageText, drawPixels, twoTonePng, engineReady,
       acceptDrops, acceptInput, tabs, showTab} = KivStudio;

const GAME_ZOOM = 4;
// The keys that are the device's buttons, and their bits.
const GAME_KEYS = {ArrowUp: 0, ArrowRight: 1, ArrowLeft: 2, ArrowDown: 3, z: 4, Z: 4, x: 5, X: 5};

function setUpGames() {
    const form = document.forms.hexrun;
    const player = form.querySelector('.player');
    const canvas = form.querySelector('.game-screen');
    const status = form.querySelector('.game-status');
    const messages = form.querySelector('.messages');
    const nameShown = form.querySelector('.game-name');
    const command = form.querySelector('.command code');
    let game = null, current = null, screen = null, held = 0, drawn = true;
    let audio = null, playHead = 0;
    let presses = '', playedSeconds = 0;  // the presses made so far, as hexrun's --input takes them
    const recorded = form.querySelector('.recorded');
    const recordCommand = form.querySelector('.recording-command');
    const rates = [];   // [time, frames] of the last second, for the frame rate

    function draw() {
        drawn = true;
        drawPixels(canvas, 128, 64, GAME_ZOOM, (x, y) => screen ? screen[y * 128 + x] : 0);
    }

    function playSound(samples) {
        if (!audio || !form.elements.sound.checked || !samples.length) return;
        if (samples.every(sample => sample === 0)) {
            playHead = 0;
            return;
        }
        const buffer = audio.createBuffer(1, samples.length, audio.sampleRate);
        const data = buffer.getChannelData(0);
        for (let i = 0; i < samples.length; i++) data[i] = samples[i] * 0.15;
        const source = audio.createBufferSource();
        source.buffer = buffer;
        source.connect(audio.destination);
        playHead = Math.max(playHead, audio.currentTime + 0.05);
        source.start(playHead);
        playHead += buffer.duration;
    }

    function heard(message) {
        if (message.type === 'failed') {
            messages.textContent = 'ERROR: ' + current.name + ': ' + message.message;
            status.textContent = '';
            game = null;
            return;
        }
        screen = message.screen;
        if (message.presses !== undefined) presses = message.presses;
        playedSeconds = message.seconds;
        if (drawn) {
            drawn = false;
            requestAnimationFrame(draw);
        }
        playSound(message.samples);
        const now = performance.now();
        rates.push([now, message.frames]);
        while (rates.length > 2 && now - rates[0][0] > 1000) rates.shift();
        const span = (rates[rates.length - 1][0] - rates[0][0]) / 1000;
        const fps = span > 0 ? (rates[rates.length - 1][1] - rates[0][1]) / span : 0;
        status.textContent = message.seconds.toFixed(1) + ' s of the device\'s time, ' + Math.round(fps) +
            ' screens a second; the simulation takes ' + Math.round(message.busy * 100) + '% of the time';
        status.dataset.seconds = message.seconds;
        status.dataset.busy = message.busy;
        status.dataset.frames = message.frames;
    }

    function start() {
        if (game) game.stop();
        messages.textContent = '';
        presses = '';
        playedSeconds = 0;
        revokeUrlsIn(recorded);
        recorded.replaceChildren();
        recordCommand.hidden = true;
        screen = null;
        held = 0;
        rates.length = 0;
        draw();
        if (!audio && typeof AudioContext === 'function') {
            try { audio = new AudioContext(); } catch (error) { audio = null; }
        }
        const rate = audio ? audio.sampleRate : 48000;
        engineReady().then(engine => {
            game = engine.play(current.bytes.slice(), rate, heard);
            performance.mark('kiv-play', {detail: {game: current.name}});
        }, error => { messages.textContent = 'ERROR: the programs cannot run here: ' + (error && error.message || error); });
        canvas.focus();
    }

    function play(name, bytes) {
        current = {name, bytes};
        nameShown.textContent = current.name;
        command.textContent = commandLine('hexrun', ['-o', stem(current.name) + '.png', current.name]);
        player.hidden = false;
        showTab('hexrun');
        start();
    }

    async function choose(entries) {
        const chosen = entries.find(({file}) => /\.hex$/i.test(file.name)) || entries[0];
        if (chosen) play(chosen.file.name, await fileBytes(chosen.file));
    }

    // A tap is held for a tenth of a second at least, so that a game that
    // reads its buttons once a frame sees it.
    const downAt = {};
    function key(event, down) {
        const bit = GAME_KEYS[event.key];
        if (bit === undefined || !game) return;
        event.preventDefault();
        if (down) {
            if (!(held & (1 << bit))) downAt[bit] = performance.now();
            held |= 1 << bit;
            game.buttons(held);
            return;
        }
        const playing = game;
        setTimeout(() => {
            held &= ~(1 << bit);
            if (game === playing) game.buttons(held);
        }, Math.max(0, 100 - (performance.now() - (downAt[bit] || 0))));
    }
    canvas.addEventListener('keydown', event => key(event, true));
    canvas.addEventListener('keyup', event => key(event, false));
    canvas.addEventListener('blur', () => {
        held = 0;
        if (game) game.buttons(0);
    });
    canvas.addEventListener('click', () => canvas.focus());

    // The screen shown, as a 128x64 two-tone PNG (white lit), made a picture
    // of the Covers tab.
    form.querySelector('.take-cover').addEventListener('click', () => {
        if (!screen || !current) return;
        twoTonePng(128, 64, (x, y) => screen[y * 128 + x]).then(blob => {
            tabs.covers.add([{file: new File([blob], stem(current.name) + ' screen.png', {type: 'image/png'})}]);
            showTab('picfit');
        });
    });
    form.querySelector('.restart').addEventListener('click', () => { if (current) start(); });

    // hexrun runs the play so far again, the presses made its --input; what
    // it writes is shown with its command line and offered for download.
    const PRESSES = 'presses.txt';
    let runs = 0;  // only the latest run's result is shown
    function runAgain(args, output, type) {
        const name = current.name, run = ++runs;
        const script = new TextEncoder().encode(presses);
        const fullArgs = ['--input', PRESSES].concat(args, [name]);
        recordCommand.querySelector('code').textContent = commandLine('hexrun', fullArgs);
        recordCommand.hidden = false;
        revokeUrlsIn(recorded);
        recorded.replaceChildren(el('p', {class: 'hint', text: 'hexrun is running the play again…'}));
        const show = (...nodes) => {
            if (run !== runs) return false;
            revokeUrlsIn(recorded);
            recorded.replaceChildren(...nodes);
            return true;
        };
        // A game's run is a stranger's code: in a worker of its own, ended
        // if it takes far longer than the device's time it runs.
        const limit = 30 + 2 * Number(args[args.indexOf('--seconds') + 1]);
        engineReady().then(engine => engine.runAlone({program: 'hexrun', args: fullArgs,
                                                      files: [{name, data: current.bytes.slice()}, {name: PRESSES, data: script}]},
                                                     limit))
            .then(result => {
                if (run !== runs) return;
                const file = result.files.find(f => f.name === output);
                if (result.timedOut || result.failed) {
                    show(el('pre', {class: 'messages', text: 'ERROR: ' + name + ': ' +
                        (result.timedOut ? 'the run took longer than ' + limit + ' s, and was stopped' : 'the run failed, and was stopped')}));
                    return;
                }
                if (result.code !== 0 || !file) {
                    show(el('pre', {class: 'messages', text: messageText(result)}));
                    return;
                }
                const url = () => URL.createObjectURL(new Blob([file.data], {type}));
                show(el('img', {src: url(), alt: output, width: type === 'image/png' ? 512 : null}),
                     el('p', {}, el('a', {class: 'download', href: url(), download: output, text: output}), ' ',
                        downloadLink(PRESSES, script)));
            }, error => show(el('pre', {class: 'messages', text: 'ERROR: ' + (error && error.message || error)})));
    }
    // The device's time played, to the ten-thousandth of a second, at
    // least the last press's end.
    const playedTime = () => Math.min(3600, Math.max(0.0001, Math.ceil(playedSeconds * 10000) / 10000)).toFixed(4);
    form.querySelector('.record-gif').addEventListener('click', () => {
        if (!current) return;
        const scale = String(Math.min(8, Math.max(1, Math.round(Number(form.elements.scale.value) || 1))));
        const gif = stem(current.name) + '.gif';
        runAgain(['--seconds', playedTime(), '--gif', gif, '--scale', scale, '-o', stem(current.name) + '.png'], gif, 'image/gif');
    });
    form.querySelector('.screen-at').addEventListener('click', () => {
        if (!current) return;
        const at = Math.min(3600, Math.max(0.0001, Number(form.elements.seconds.value) || 0));
        const text = String(Math.round(at * 10000) / 10000);
        const png = stem(current.name) + ' ' + text + 's.png';
        runAgain(['--seconds', text, '-o', png], png, 'image/png');
    });
    acceptInput(form.querySelector('.game-file'), choose);
    acceptDrops(form, choose, message => { messages.textContent = message; });
    return {play};
}

tabs.games = setUpGames();

})();

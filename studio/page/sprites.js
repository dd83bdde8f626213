// sprites.js: the Sprites tab. The chosen pictures, sprite sheets and
// animated GIFs, in the order listed, become one C header of page-byte
// arrays, whose sprites are played here frame by frame. Runs spritegen (and,
// for a compressed header, spritegen again without --compress, for the
// frames the player draws).
'use strict';

(function () {

const {el, commandLine, fileBytes, messageText, downloadLink, revokeUrlsIn, onSettingsChange, settingsArgs,
       linkThresholdToDither, drawPixels, pageBit, run, acceptDrops, acceptInput} = KivStudio;

const SPRITE_ZOOM = 3;

// The sprites of a plain header (no --compress): each array's bytes and
// what its comment and #defines say, as
// [{name, width, height, frames: [[page bytes]...], masks: [[...]...] | null}].
function parseSpriteHeader(text) {
    const arrays = new Map();
    const pattern = /const\s+unsigned\s+char\s+(\w+)\[\]\s*PROGMEM\s*=\s*\{([^}]*)\}/g;
    for (const match of text.matchAll(pattern)) {
        const body = match[2].replace(/\/\/[^\n]*/g, '').replace(/\/\*[\s\S]*?\*\//g, '');
        arrays.set(match[1], body.split(',').map(word => word.trim()).filter(Boolean).map(Number));
    }
    const sprites = [];
    for (const [name, bytes] of arrays) {
        if (name.endsWith('_mask') && arrays.has(name.slice(0, -5))) continue;
        const width = bytes[0], height = bytes[1];
        const frameSize = width * Math.ceil(height / 8);
        if (!frameSize) continue;
        const defined = text.match(new RegExp('#define\\s+' + name.toUpperCase() + '_FRAMES\\s+(\\d+)'));
        const body = bytes.slice(2);
        const count = defined ? Number(defined[1]) : Math.floor(body.length / frameSize);
        const interleaved = body.length === count * frameSize * 2;
        const frames = [], masks = [];
        for (let f = 0; f < count; ++f) {
            if (interleaved) {
                const pairs = body.slice(f * frameSize * 2, (f + 1) * frameSize * 2);
                frames.push(pairs.filter((_, i) => i % 2 === 0));
                masks.push(pairs.filter((_, i) => i % 2 === 1));
            } else {
                frames.push(body.slice(f * frameSize, (f + 1) * frameSize));
            }
        }
        const maskBytes = arrays.get(name + '_mask');
        if (maskBytes)
            for (let f = 0; f < count; ++f) masks.push(maskBytes.slice(2 + f * frameSize, 2 + (f + 1) * frameSize));
        sprites.push({name, width, height, frames, masks: masks.length ? masks : null});
    }
    return sprites;
}

function drawSpriteFrame(canvas, sprite, index) {
    const frame = sprite.frames[index % sprite.frames.length];
    const mask = sprite.masks && sprite.masks[index % sprite.masks.length];
    drawPixels(canvas, sprite.width, sprite.height, SPRITE_ZOOM, (x, y) =>
        mask && !pageBit(mask, sprite.width, x, y) ? 2 : pageBit(frame, sprite.width, x, y));
}

function setUpSprites() {
    const form = document.forms.spritegen;
    const shared = form.querySelector('.settings.shared');
    const list = form.querySelector('.sprite-files');
    const result = form.querySelector('.result');
    const files = [];             // {file, name, row}
    const player = spritePlayer(form.querySelector('.player'));
    let runs = 0, signature = '';

    // Options first, then the names; a file's own frames go just before it.
    function spriteArgs(withCompress) {
        const args = settingsArgs(shared, withCompress ? ['frames'] : ['frames', 'compress']);
        const sharedFrames = shared.querySelector('[name=frames]').value.trim();
        let current = '';
        for (const entry of files) {
            const wanted = entry.row.querySelector('[name=frames]').value.trim() || sharedFrames;
            if (wanted !== current) args.push('--frames', wanted || 'none');
            current = wanted;
            args.push(entry.name);
        }
        return args;
    }

    function add(entries) {
        for (const {file} of entries) {
            const entry = {file, name: file.name};
            entry.row = el('li', {'data-name': file.name},
                el('span', {class: 'name', text: file.name}),
                el('label', {}, 'Frames ', el('input', {name: 'frames', type: 'text', size: 9, placeholder: 'as above',
                                                         title: 'W x H for this file; empty: as above'})),
                el('button', {type: 'button', class: 'remove', text: 'Remove', onclick: () => {
                    files.splice(files.indexOf(entry), 1);
                    entry.row.remove();
                    make();
                }}));
            files.push(entry);
            list.append(entry.row);
        }
        make();
    }

    async function inputFiles() {
        return Promise.all(files.map(async entry => ({name: entry.name, data: await fileBytes(entry.file)})));
    }

    // Runs spritegen on every file; with --compress, a second run without it
    // gives the plain arrays the player draws.
    async function make() {
        linkThresholdToDither(shared);
        const args = spriteArgs(true);
        if (JSON.stringify([args, spriteArgs(false)]) === signature) return;
        signature = JSON.stringify([args, spriteArgs(false)]);
        const runNumber = ++runs;
        if (!files.length) { result.hidden = true; player.show([]); return; }
        result.hidden = false;
        result.querySelector('.command code').textContent = commandLine('spritegen', args);
        result.classList.add('busy');
        const inputs = await inputFiles();
        const made = await run({program: 'spritegen', args, files: inputs, key: 'sprites'});
        if (made.cancelled || runNumber !== runs) return;
        result.classList.remove('busy');
        result.querySelector('.messages').textContent = messageText(made);
        result.classList.toggle('failed', made.code !== 0);
        const downloads = result.querySelector('.downloads');
        revokeUrlsIn(downloads);
        downloads.textContent = '';
        const header = made.files.find(file => file.name === 'sprites.h');
        if (made.code !== 0 || !header) {
            result.querySelector('.header').textContent = '';
            player.show([]);
            return;
        }
        for (const file of made.files) downloads.append(downloadLink(file.name, file.data), ' ');
        const text = new TextDecoder().decode(header.data);
        result.querySelector('.header').textContent = text;
        let plain = text;
        if (shared.querySelector('[name=compress]').value) {
            const unpacked = await run({program: 'spritegen', args: spriteArgs(false), files: inputs,
                                        key: 'sprites-plain'});
            if (unpacked.cancelled || runNumber !== runs) return;
            const plainHeader = unpacked.files.find(file => file.name === 'sprites.h');
            plain = plainHeader ? new TextDecoder().decode(plainHeader.data) : '';
        }
        player.show(parseSpriteHeader(plain));
    }

    onSettingsChange(shared, make, 250);
    onSettingsChange(list, make, 250);
    linkThresholdToDither(shared);
    acceptInput(form.querySelector('input[type=file]'), add);
    acceptDrops(form, add);
    form.querySelector('.clear').addEventListener('click', () => {
        files.length = 0;
        list.textContent = '';
        make();
    });
}

// Plays every sprite's frames together at the chosen rate, with play/pause and step.
function spritePlayer(box) {
    const playButton = box.querySelector('.play');
    const stepButton = box.querySelector('.step');
    const fps = box.querySelector('.fps');
    const counter = box.querySelector('.frame-number');
    const stage = box.querySelector('.sprites');
    let sprites = [], canvases = [], frame = 0, playing = true, timer = 0;

    function draw() {
        sprites.forEach((sprite, i) => drawSpriteFrame(canvases[i], sprite, frame));
        const longest = Math.max(1, ...sprites.map(sprite => sprite.frames.length));
        counter.textContent = sprites.length ? `frame ${frame % longest}` : '';
    }

    function schedule() {
        clearTimeout(timer);
        if (!playing || !sprites.length) return;
        const rate = Math.min(60, Math.max(1, Number(fps.value) || 8));
        timer = setTimeout(() => { ++frame; draw(); schedule(); }, 1000 / rate);
    }

    playButton.addEventListener('click', () => {
        playing = !playing;
        playButton.textContent = playing ? 'Pause' : 'Play';
        playButton.setAttribute('aria-pressed', playing);
        schedule();
    });
    stepButton.addEventListener('click', () => { ++frame; draw(); });
    fps.addEventListener('input', schedule);

    return {
        show(list) {
            sprites = list;
            frame = 0;
            stage.textContent = '';
            canvases = sprites.map(sprite => {
                const canvas = el('canvas', {class: 'display sprite'});
                stage.append(el('figure', {}, canvas,
                    el('figcaption', {text: `${sprite.name}: ${sprite.width}x${sprite.height}, ` +
                        `${sprite.frames.length} frame${sprite.frames.length === 1 ? '' : 's'}` +
                        (sprite.masks ? ', masked' : '')})));
                return canvas;
            });
            draw();
            schedule();
        },
    };
}

setUpSprites();

})();

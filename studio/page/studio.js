// studio.js: the page's side of the studio. It gathers files and settings,
// asks the engine (engine.js: our programs compiled to WebAssembly, run in a
// worker) to run the programs with the command line a person would type, and
// shows and offers exactly the files the programs write.
//
// Every control of a form is named after its program's long option and holds
// the program's own values; its initial value in index.html is the program's
// default, so an option goes on the command line only when it was changed.
'use strict';

(function () {

// ---------------------------------------------------------------------------
// Small helpers

// el('p', {class: 'x'}, child...): an element with attributes and children.
function el(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
        if (value === false || value === null || value === undefined) continue;
        if (key === 'text') node.textContent = value;
        else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
        else node.setAttribute(key, value === true ? '' : value);
    }
    for (const child of children) if (child != null) node.append(child);
    return node;
}

// A word as a POSIX shell takes it: bare when safe, else in double quotes.
function shellWord(word) {
    if (/^[A-Za-z0-9_./,:=+@%^-]+$/.test(word)) return word;
    return '"' + word.replace(/(["\\$`])/g, '\\$1') + '"';
}

function commandLine(program, args) {
    return [program, ...args.map(shellWord)].join(' ');
}

// The last part of a path ('card/list.txt' -> 'list.txt').
function baseName(path) {
    return path.slice(path.lastIndexOf('/') + 1);
}

function stem(name) {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(0, dot) : name;
}

async function fileBytes(file) {
    return new Uint8Array(await file.arrayBuffer());
}

// The lines a program printed that say something went wrong, or all of its
// output when it has none of those (a usage message, say).
function problemLines(result) {
    const text = messageText(result);
    const lines = text.split('\n').filter(line => /^(ERROR|WARNING)/.test(line));
    return lines.length ? lines.join('\n') : text.trim();
}

function messageText(result) {
    return ((result.stdout || '') + (result.stderr || '')).trimEnd();
}

// A download link for bytes a program wrote, named as the program names them.
// The caller revokes `link.href` when the link goes.
function downloadLink(name, data, text) {
    const url = URL.createObjectURL(new Blob([data], {type: mimeType(name)}));
    return el('a', {class: 'download', href: url, download: name, text: text || name});
}

function mimeType(name) {
    if (/\.png$/i.test(name)) return 'image/png';
    if (/\.zip$/i.test(name)) return 'application/zip';
    return 'text/plain';
}

// Revokes the blob URLs of the links and pictures inside `node`.
function revokeUrlsIn(node) {
    for (const link of node.querySelectorAll('a[href^="blob:"]')) URL.revokeObjectURL(link.href);
    for (const img of node.querySelectorAll('img[src^="blob:"]')) URL.revokeObjectURL(img.src);
}

// Calls `action` once things have been quiet for `wait` milliseconds.
function debounce(action, wait) {
    let timer = 0;
    return function (...args) {
        clearTimeout(timer);
        timer = setTimeout(() => action(...args), wait);
    };
}

// Calls `action(control)` once for each change a person makes to the controls
// in `container`. A list or a box acts at once, on its change event (the input
// event a browser sends with it is left alone, or every change would act
// twice); a field typed in acts once the typing has paused for `wait`
// milliseconds, or at once when it is left. `action` runs nothing when the
// command line it would run is the one it ran last, so a field left after its
// pause costs nothing.
function onSettingsChange(container, action, wait) {
    let timer = 0;
    const now = control => {
        clearTimeout(timer);
        action(control);
    };
    container.addEventListener('input', event => {
        if (!isTyped(event.target)) return;
        clearTimeout(timer);
        timer = setTimeout(() => now(event.target), wait);
    });
    container.addEventListener('change', event => now(event.target));
}

// Whether a control is typed in (a text or number field) rather than chosen.
function isTyped(control) {
    return control.tagName === 'TEXTAREA' ||
        (control.tagName === 'INPUT' && !['checkbox', 'radio', 'file'].includes(control.type));
}

// ---------------------------------------------------------------------------
// Options: controls -> command line

// Whether a control holds something other than its initial (the program's
// default) value. Numbers compare as numbers, so "1.0" for a gamma of 1
// stays off the command line.
function isChanged(control) {
    if (control.type === 'checkbox') return control.checked !== control.defaultChecked;
    const initial = control.tagName === 'SELECT'
        ? (Array.from(control.options).find(option => option.defaultSelected) || control.options[0]).value
        : control.defaultValue;
    const value = control.value.trim();
    if (control.type === 'number' && value !== '' && initial !== '') return Number(value) !== Number(initial);
    return value !== initial;
}

// The option of one control as command-line words ([] when at its default).
function optionWords(control) {
    if (!isChanged(control) || control.disabled) return [];
    const option = '--' + control.name;
    if (control.type === 'checkbox') return control.checked ? [option] : [];
    const value = control.value.trim();
    if (value === '') return [];
    if (control.name === 'compress') return value === 'smallest' ? [option] : [option + '=' + value];
    return [option, value];
}

// The named controls inside `container`, in the order they appear.
function namedControls(container) {
    return Array.from(container.querySelectorAll('input[name], select[name]'));
}

// The option words of the controls in `container`, skipping the names in `skip`.
function settingsArgs(container, skip) {
    const words = [];
    for (const control of namedControls(container))
        if (!(skip || []).includes(control.name)) words.push(...optionWords(control));
    return words;
}

// A threshold means something with the plain threshold only: it is offered
// then and left off the command line otherwise.
function linkThresholdToDither(container) {
    const dither = container.querySelector('[name=dither]');
    const threshold = container.querySelector('[name=threshold]');
    if (!dither || !threshold) return;
    threshold.disabled = dither.value !== 'none';
}

// Copies every named control's value from one set to another of the same shape.
function copySettings(from, to) {
    const source = namedControls(from), target = namedControls(to);
    source.forEach((control, i) => {
        if (control.type === 'checkbox') target[i].checked = control.checked;
        else target[i].value = control.value;
    });
}

// ---------------------------------------------------------------------------
// Drawing as the display shows it

const LIT = [0xbf, 0xe9, 0xff], UNLIT = [0x05, 0x08, 0x0c], GRID = [0x1a, 0x24, 0x30], UNDRAWN = [0x3a, 0x1f, 0x4a];

// Draws a width x height picture of pixels at `zoom` with the grid visible.
// `pixel(x, y)` gives 1 for lit, 0 for unlit, 2 for not drawn (masked out).
// The canvas's pixels are written in one go: a cover is redrawn at every
// change of a control.
function drawPixels(canvas, width, height, zoom, pixel) {
    canvas.width = width * zoom + 1;
    canvas.height = height * zoom + 1;
    const context = canvas.getContext('2d');
    const image = context.createImageData(canvas.width, canvas.height);
    const out = image.data;
    const colours = [UNLIT, LIT, UNDRAWN];
    const gap = zoom >= 3 ? 1 : 0;
    const fill = (offset, colour) => {
        out[offset] = colour[0];
        out[offset + 1] = colour[1];
        out[offset + 2] = colour[2];
        out[offset + 3] = 255;
    };
    for (let i = 0; i < out.length; i += 4) fill(i, GRID);
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x) {
            const colour = colours[pixel(x, y)];
            for (let row = gap; row < zoom; ++row) {
                let offset = ((y * zoom + row) * canvas.width + x * zoom + gap) * 4;
                for (let column = gap; column < zoom; ++column, offset += 4) fill(offset, colour);
            }
        }
    context.putImageData(image, 0, 0);
}

// The RGBA pixels of a PNG the programs wrote.
async function decodePng(data) {
    const bitmap = await createImageBitmap(new Blob([data], {type: 'image/png'}));
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return context.getImageData(0, 0, canvas.width, canvas.height);
}

// Draws a two-tone PNG (white lit, black unlit, as hexlist reads it: red
// above 128) as the display shows it.
async function drawTwoTonePng(canvas, data, zoom) {
    const image = await decodePng(data);
    drawPixels(canvas, image.width, image.height, zoom,
               (x, y) => image.data[(y * image.width + x) * 4] > 128 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Engine

let engine = null;

function startEngine() {
    const status = document.getElementById('engine-status');
    try {
        engine = KivEngine.start();
    } catch (error) {
        showEngineFailure(status, error);
        return Promise.reject(error);
    }
    return engine.ready.then(() => {
        performance.mark('engine-ready');
        status.textContent = 'Ready.';
        status.classList.add('ready');
    }, error => {
        showEngineFailure(status, error);
        throw error;
    });
}

function showEngineFailure(status, error) {
    status.textContent = 'This browser cannot run the programs: ' + (error && error.message || error) +
        '. Try a current Chromium or Firefox.';
    status.classList.add('failed');
}

let engineStarted = null;

// Runs one program; waits for the engine first. When the engine cannot
// run, the result says so as a program's refusal would.
async function run(job) {
    try {
        await engineStarted;
        return await engine.run(job);
    } catch (error) {
        return {code: -1, stdout: '', stderr: 'ERROR: the programs cannot run here: ' + (error && error.message || error),
                files: [], cancelled: false};
    }
}

// ---------------------------------------------------------------------------
// Files from inputs and drops

// Lets files be dropped onto `zone`; folders are walked, their files named
// by their path inside the dropped folder. A drop's items are taken in the
// drop event itself: they are gone once it returns. Chromium lets a page
// opened from the file system read no dropped folder through
// webkitGetAsEntry (readEntries fails with an EncodingError), but it gives
// the page a handle to it (getAsFileSystemHandle), which reads; other
// browsers read the entries. `onFailure(message)` hears of a folder that
// could not be read.
function acceptDrops(zone, onFiles, onFailure) {
    zone.addEventListener('dragover', event => {
        event.preventDefault();
        zone.classList.add('dragging');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
    zone.addEventListener('drop', async event => {
        event.preventDefault();
        zone.classList.remove('dragging');
        const items = Array.from(event.dataTransfer.items || []).filter(item => item.kind === 'file');
        const entries = items.map(item => item.webkitGetAsEntry && item.webkitGetAsEntry());
        if (!entries.some(entry => entry && entry.isDirectory)) {
            onFiles(Array.from(event.dataTransfer.files).map(file => ({file, path: file.name})));
            return;
        }
        const handles = items.map(item => item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null);
        try {
            const files = [];
            for (let i = 0; i < items.length; i++) {
                const handle = handles[i] && await handles[i].catch(() => null);
                if (handle) await collectHandle(handle, '', files);
                else if (entries[i]) await collectEntry(entries[i], '', files);
            }
            onFiles(files);
        } catch (error) {
            if (onFailure) onFailure('ERROR: the dropped folder could not be read (' + (error && error.message || error) +
                                     '): choose it with the button instead');
        }
    });
}

// Adds the files under a dropped item's handle to `files` as {file, path}.
async function collectHandle(handle, prefix, files) {
    if (handle.kind === 'file') {
        files.push({file: await handle.getFile(), path: prefix + handle.name});
        return;
    }
    for await (const child of handle.values()) await collectHandle(child, prefix + handle.name + '/', files);
}

// Adds the files under a dropped entry to `files` as {file, path}.
async function collectEntry(entry, prefix, files) {
    if (entry.isFile) {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
        files.push({file, path: prefix + entry.name});
        return;
    }
    const reader = entry.createReader();
    for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (!batch.length) break;
        for (const child of batch) await collectEntry(child, prefix + entry.name + '/', files);
    }
}

// Calls onFiles with {file, path} for the files chosen in an input, then
// clears it so the same files can be chosen again.
function acceptInput(input, onFiles) {
    input.addEventListener('change', () => {
        const files = Array.from(input.files).map(file => ({file, path: file.webkitRelativePath || file.name}));
        input.value = '';
        if (files.length) onFiles(files);
    });
}

// ---------------------------------------------------------------------------
// Tabs

function setUpTabs() {
    const tabs = Array.from(document.querySelectorAll('[role=tab]'));
    function select(tab) {
        for (const other of tabs) {
            const selected = other === tab;
            other.setAttribute('aria-selected', selected);
            other.tabIndex = selected ? 0 : -1;
            document.getElementById(other.getAttribute('aria-controls')).hidden = !selected;
        }
    }
    tabs.forEach((tab, i) => {
        tab.addEventListener('click', () => select(tab));
        tab.addEventListener('keydown', event => {
            const step = {ArrowRight: 1, ArrowLeft: -1}[event.key];
            if (!step) return;
            const next = tabs[(i + step + tabs.length) % tabs.length];
            select(next);
            next.focus();
        });
    });
}

// ---------------------------------------------------------------------------
// Covers (picfit)

const COVER_ZOOM = 4;
const THUMBNAIL_SIDE = 257;   // the box a picture is shown in to be framed, in CSS pixels

// The region picfit's auto fit chose, from the line it prints for a cover it
// framed itself: "Wrote OUT from IN (WxH), framed as --crop X,Y,W,H".
function autoFraming(stdout) {
    const found = /framed as --crop (\d+),(\d+),(\d+),(\d+)\s*$/m.exec(stdout || '');
    if (!found) return null;
    const [x, y, w, h] = found.slice(1).map(Number);
    return {x, y, w, h};
}

// A crop as --crop takes it ("X,Y,W,H"), or null for none.
function parseCrop(text) {
    const found = /^\s*(\d+),(\d+),(\d+),(\d+)\s*$/.exec(text || '');
    if (!found) return null;
    const [x, y, w, h] = found.slice(1).map(Number);
    return {x, y, w, h};
}

function cropWords(region) {
    return '--crop ' + [region.x, region.y, region.w, region.h].join(',');
}

// Shows a picture as large as its box takes it, so that a frame on it can
// be placed to the pixel: a small one blown up (a whole number of times
// when it can be) with its pixels kept sharp, a large one shrunk.
function sizeThumbnail(source) {
    const width = source.naturalWidth, height = source.naturalHeight;
    if (!width || !height) return;
    const fit = Math.min(THUMBNAIL_SIDE / width, THUMBNAIL_SIDE / height);
    const zoom = fit >= 2 ? Math.floor(fit) : fit;
    source.style.width = width * zoom + 'px';
    source.style.height = height * zoom + 'px';
    source.classList.toggle('blown-up', zoom > 1);
}

function setUpCovers() {
    const form = document.forms.picfit;
    const shared = form.querySelector('.settings.shared');
    const list = form.querySelector('.pictures');
    const zipLink = form.querySelector('.zip');
    const progress = form.querySelector('.progress');
    const pictures = [];          // {id, file, name, thumbnail, row, own, cover, framed, busy}
    let nextId = 1;
    // A picture's frames follow it as it is shown: once it has loaded, and
    // when its tab is shown again (a hidden picture has no size to draw on).
    const shownPictures = new WeakMap();  // its img -> the picture
    const sizes = typeof ResizeObserver === 'function' ? new ResizeObserver(entries => {
        for (const entry of entries) {
            const picture = shownPictures.get(entry.target);
            if (picture && !picture.removed) showFrames(picture);
        }
    }) : null;

    // picfit writes <stem>.png beside the working folder; a PNG input of the
    // same name would be replaced, so its cover goes into a folder instead.
    function coverArgs(picture) {
        const settings = picture.own || shared;
        const args = settingsArgs(settings);
        if (stem(picture.name).toLowerCase() + '.png' === picture.name.toLowerCase()) args.unshift('-o', 'covers');
        return [...args, picture.name];
    }

    function coverName(picture) {
        return stem(picture.name) + '.png';
    }

    function add(entries) {
        for (const {file} of entries) {
            const picture = {id: nextId++, file, name: file.name, thumbnail: URL.createObjectURL(file),
                             own: null, cover: null, busy: false, runs: 0};
            picture.row = pictureRow(picture);
            pictures.push(picture);
            list.append(picture.row);
            convert(picture);
        }
    }

    function remove(picture) {
        pictures.splice(pictures.indexOf(picture), 1);
        URL.revokeObjectURL(picture.thumbnail);
        revokeUrlsIn(picture.row);
        if (sizes) sizes.unobserve(picture.row.querySelector('.source'));
        picture.row.remove();
        picture.removed = true;
        updateZip();
    }

    // One picture's row: its name and messages, the picture to frame, its
    // cover, its command line and download, its own settings when it has them.
    function pictureRow(picture) {
        const ownToggle = el('input', {type: 'checkbox', class: 'own-toggle'});
        const ownBox = el('div', {class: 'own'});
        const source = el('img', {class: 'source', src: picture.thumbnail, alt: picture.name, draggable: 'false',
                                   loading: 'lazy', decoding: 'async'});
        // The region a person chose (solid) and the one auto chose (dashed).
        const frame = el('div', {class: 'crop-frame', hidden: true});
        const autoFrame = el('div', {class: 'crop-frame auto', hidden: true, title: 'the region auto chose'});
        const row = el('li', {class: 'picture', 'data-name': picture.name},
            el('div', {class: 'picture-head'},
                el('span', {class: 'name', text: picture.name}),
                el('span', {class: 'error', role: 'alert'}),
                el('label', {class: 'check'}, ownToggle, ' Own settings'),
                el('button', {type: 'button', class: 'remove', text: 'Remove', onclick: () => remove(picture)})),
            el('div', {class: 'picture-body'},
                el('div', {class: 'source-box', title: 'Drag to choose the square that fills the cover'},
                   source, autoFrame, frame),
                el('canvas', {class: 'cover display', width: 64 * COVER_ZOOM + 1, height: 64 * COVER_ZOOM + 1}),
                el('div', {class: 'picture-info'},
                    el('p', {class: 'command'}, el('code')),
                    el('p', {class: 'framing', hidden: true}, 'auto framed ', el('code')),
                    el('p', {class: 'downloads'}))),
            ownBox);
        ownToggle.addEventListener('change', () => setOwn(picture, ownToggle.checked));
        source.addEventListener('load', () => {
            sizeThumbnail(source);
            showFrames(picture);
        });
        shownPictures.set(source, picture);
        if (sizes) sizes.observe(source);
        enableCropDrag(picture, source, frame);
        return row;
    }

    // Gives a picture its own copy of the settings, or returns it to the shared ones.
    function setOwn(picture, own) {
        const box = picture.row.querySelector('.own');
        box.textContent = '';
        picture.own = null;
        if (own) {
            const copy = shared.cloneNode(true);
            copy.classList.remove('shared');
            copy.querySelector('legend').textContent = 'Settings for ' + picture.name;
            copySettings(shared, copy);
            linkThresholdToDither(copy);
            box.append(copy);
            picture.own = copy;
            onSettingsChange(copy, () => {
                linkThresholdToDither(copy);
                showFrames(picture);
                convert(picture);
            }, 200);
        }
        picture.row.querySelector('.own-toggle').checked = own;
        showFrames(picture);
        convert(picture);
    }

    // Dragging on the picture places a square crop (in the picture's pixels):
    // the picture gets its own settings, with that crop. auto takes a crop
    // given as the framing, as it is; contain and stretch would show the
    // region with bars or squeezed, so they give way to --fit cover, which
    // fills the display with it.
    function enableCropDrag(picture, source, frame) {
        let start = null;
        source.addEventListener('pointerdown', event => {
            if (!source.naturalWidth) return;
            event.preventDefault();
            source.setPointerCapture(event.pointerId);
            start = pointInPicture(source, event);
        });
        source.addEventListener('pointermove', event => {
            if (!start) return;
            showRegion(picture.row.querySelector('.crop-frame:not(.auto)'),
                       squareRegion(source, start, pointInPicture(source, event)));
            picture.row.querySelector('.crop-frame.auto').hidden = true;
        });
        source.addEventListener('pointerup', event => {
            if (!start) return;
            const region = squareRegion(source, start, pointInPicture(source, event));
            start = null;
            if (region.w < 2) return;
            if (!picture.own) setOwn(picture, true);
            picture.own.querySelector('[name=crop]').value = [region.x, region.y, region.w, region.h].join(',');
            const fit = picture.own.querySelector('[name=fit]');
            if (fit.value !== 'auto') fit.value = 'cover';
            showFrames(picture);
            convert(picture);
        });
    }

    // Where the pointer is, in the picture's own pixels.
    function pointInPicture(source, event) {
        const box = source.getBoundingClientRect();
        const scale = source.naturalWidth / box.width;
        return {x: (event.clientX - box.left) * scale, y: (event.clientY - box.top) * scale};
    }

    // The square from `a` towards `b`, kept inside the picture.
    function squareRegion(source, a, b) {
        const width = source.naturalWidth, height = source.naturalHeight;
        let side = Math.round(Math.max(Math.abs(b.x - a.x), Math.abs(b.y - a.y)));
        side = Math.max(1, Math.min(side, width, height));
        let x = Math.round(b.x < a.x ? a.x - side : a.x), y = Math.round(b.y < a.y ? a.y - side : a.y);
        x = Math.max(0, Math.min(x, width - side));
        y = Math.max(0, Math.min(y, height - side));
        return {x, y, w: side, h: side};
    }

    // Places a frame over the region (in the picture's pixels) of the picture
    // as it is shown, or hides it for no region.
    function showRegion(frame, region) {
        const source = frame.parentNode.querySelector('.source');
        if (!region || !source.naturalWidth || !source.clientWidth) { frame.hidden = true; return; }
        // Where the picture sits in its box, to the fraction of a pixel
        // (offsetLeft and offsetTop are rounded).
        const shown = source.getBoundingClientRect(), box = frame.parentNode.getBoundingClientRect();
        const scale = shown.width / source.naturalWidth;
        const top = shown.top - box.top + region.y * scale;
        Object.assign(frame.style, {left: shown.left - box.left + region.x * scale + 'px', top: top + 'px',
                                    width: region.w * scale + 'px', height: region.h * scale + 'px'});
        // Its label goes above it, or inside when the box's edge is too near.
        frame.classList.toggle('label-inside', top < 16);
        frame.hidden = false;
    }

    // Draws the region the picture's cover is made from: the crop in its
    // settings when it has one, else the region auto framed in its latest
    // cover, with that framing as words to copy beside the command line.
    // auto frames only without a crop, so a crop or another fit chosen hides
    // its framing at once, before the new cover comes.
    function showFrames(picture) {
        const row = picture.row, settings = picture.own || shared;
        const crop = parseCrop(settings.querySelector('[name=crop]').value);
        const framed = crop || settings.querySelector('[name=fit]').value !== 'auto' ? null : picture.framed;
        showRegion(row.querySelector('.crop-frame:not(.auto)'), crop);
        showRegion(row.querySelector('.crop-frame.auto'), framed);
        const framing = row.querySelector('.framing');
        framing.hidden = !framed;
        framing.querySelector('code').textContent = framed ? cropWords(framed) : '';
    }

    // Runs picfit on one picture and shows its cover or its error. Only the
    // latest run of a picture is shown; settings that give the same command
    // line as the last run (a field left after typing in it) run nothing.
    async function convert(picture) {
        const args = coverArgs(picture);
        const signature = JSON.stringify(args);
        if (signature === picture.signature) return;
        picture.signature = signature;
        const runNumber = ++picture.runs;
        const row = picture.row;
        row.querySelector('.command code').textContent = commandLine('picfit', args);
        row.classList.add('busy');
        picture.busy = true;
        updateProgress();
        // The File itself: the worker reads it when the run starts.
        const result = await run({program: 'picfit', args, key: 'cover:' + picture.id,
                                  files: [{name: picture.name, data: picture.file}]});
        if (result.cancelled || picture.removed || runNumber !== picture.runs) return;
        picture.busy = false;
        row.classList.remove('busy');
        const name = coverName(picture);
        const written = result.files.find(file => baseName(file.name) === name);
        const downloads = row.querySelector('.downloads');
        revokeUrlsIn(downloads);
        downloads.textContent = '';
        picture.framed = result.code === 0 && written ? autoFraming(result.stdout) : null;
        showFrames(picture);
        if (result.code === 0 && written) {
            picture.cover = written.data;
            row.querySelector('.error').textContent = '';
            row.classList.remove('failed');
            downloads.append(downloadLink(name, written.data));
            await drawTwoTonePng(row.querySelector('canvas.cover'), written.data, COVER_ZOOM);
            // When the cover was drawn, for the bench (performance.now()).
            row.dataset.drawnAt = performance.now().toFixed(1);
        } else {
            picture.cover = null;
            row.querySelector('.error').textContent = problemLines(result) || 'picfit made no cover';
            row.classList.add('failed');
            clearCanvas(row.querySelector('canvas.cover'));
        }
        updateProgress();
        updateZip();
    }

    function updateProgress() {
        const waiting = pictures.filter(picture => picture.busy).length;
        progress.textContent = waiting ? `Making ${waiting} of ${pictures.length} covers…`
                                       : pictures.length ? `${pictures.length} pictures` : '';
    }

    // The zip of every cover made so far, rebuilt once the covers settle.
    const updateZip = debounce(() => {
        if (zipLink.href) URL.revokeObjectURL(zipLink.href);
        zipLink.removeAttribute('href');
        const entries = {};
        for (const picture of pictures) {
            if (!picture.cover) continue;
            let name = coverName(picture);
            for (let n = 2; entries[name]; ++n) name = `${stem(coverName(picture))} (${n}).png`;
            entries[name] = picture.cover;
        }
        const count = Object.keys(entries).length;
        zipLink.hidden = count === 0 || pictures.some(picture => picture.busy);
        if (zipLink.hidden) return;
        const zip = fflate.zipSync(entries, {level: 0});
        zipLink.href = URL.createObjectURL(new Blob([zip], {type: 'application/zip'}));
        zipLink.textContent = `All ${count} covers as a zip (covers.zip)`;
    }, 150);

    // Shared settings apply to every picture without its own.
    function sharedChanged() {
        linkThresholdToDither(shared);
        for (const picture of pictures) {
            if (picture.own) continue;
            showFrames(picture);
            convert(picture);
        }
    }
    onSettingsChange(shared, sharedChanged, 200);
    linkThresholdToDither(shared);

    acceptInput(form.querySelector('input[type=file]'), add);
    acceptDrops(form, add);
    form.querySelector('.clear').addEventListener('click', () => { for (const p of [...pictures]) remove(p); });
    return {add};
}

function clearCanvas(canvas) {
    canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
}

// ---------------------------------------------------------------------------
// Sprites (spritegen)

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

// Whether pixel (x, y) is set in a frame's page bytes.
function pageBit(bytes, width, x, y) {
    return (bytes[(y >> 3) * width + x] >> (y & 7)) & 1;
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

// ---------------------------------------------------------------------------
// Fonts (fontstrip, glyphgen, preview)

const STRIP_ZOOM = 3;

function setUpFonts() {
    const form = document.forms.fontstrip;
    const shared = form.querySelector('.settings.shared');
    const result = form.querySelector('.result');
    let font = null, runs = 0, signature = '';

    function setFont(entries) {
        font = entries[0].file;
        signature = '';
        make();
    }

    // fontstrip writes font.png; glyphgen cuts it into kivfont.h; preview
    // shows that header as the device does.
    async function make() {
        if (!font) return;
        const stripArgs = [...settingsArgs(shared), font.name];
        if (JSON.stringify(stripArgs) === signature) return;
        signature = JSON.stringify(stripArgs);
        const runNumber = ++runs;
        const stale = result => result.cancelled || runNumber !== runs;
        result.hidden = false;
        result.classList.add('busy');
        result.querySelector('.font-name').textContent = font.name;
        const commands = result.querySelector('.commands');
        commands.textContent = '';
        for (const line of [commandLine('fontstrip', stripArgs), 'glyphgen', 'preview kivfont.h'])
            commands.append(el('p', {class: 'command'}, el('code', {text: line})));
        const messages = result.querySelector('.messages');
        const downloads = result.querySelector('.downloads');
        revokeUrlsIn(result);
        downloads.textContent = '';
        const picture = result.querySelector('.preview-picture');
        picture.removeAttribute('src');
        clearCanvas(result.querySelector('canvas.strip'));

        const strip = await run({program: 'fontstrip', args: stripArgs, key: 'font',
                                 files: [{name: font.name, data: await fileBytes(font)}]});
        if (stale(strip)) return;
        messages.textContent = messageText(strip);
        const stripPng = strip.files.find(file => file.name === 'font.png');
        result.classList.toggle('failed', strip.code !== 0 || !stripPng);
        if (strip.code !== 0 || !stripPng) { result.classList.remove('busy'); return; }
        downloads.append(downloadLink('font.png', stripPng.data), ' ');
        await drawTwoTonePng(result.querySelector('canvas.strip'), stripPng.data, STRIP_ZOOM);

        const glyphs = await run({program: 'glyphgen', args: [], key: 'font-glyphs',
                                  files: [{name: 'font.png', data: stripPng.data}]});
        if (stale(glyphs)) return;
        appendMessages(messages, glyphs);
        const header = glyphs.files.find(file => file.name === 'kivfont.h');
        if (glyphs.code !== 0 || !header) { result.classList.add('failed'); result.classList.remove('busy'); return; }
        downloads.append(downloadLink('kivfont.h', header.data), ' ');

        const shown = await run({program: 'preview', args: ['kivfont.h'], key: 'font-preview',
                                 files: [{name: 'kivfont.h', data: header.data}]});
        if (stale(shown)) return;
        result.classList.remove('busy');
        appendMessages(messages, shown);
        const previewPng = shown.files.find(file => file.name === 'preview.png');
        if (previewPng) {
            const link = downloadLink('preview.png', previewPng.data);
            downloads.append(link);
            picture.src = link.href;
        }
    }

    function appendMessages(box, result) {
        const text = messageText(result);
        if (text) box.textContent += (box.textContent ? '\n' : '') + text;
    }

    onSettingsChange(shared, make, 250);
    acceptInput(form.querySelector('input[type=file]'), setFont);
    acceptDrops(form, setFont);
}

// ---------------------------------------------------------------------------
// Card (preview)

function setUpCard() {
    const form = document.forms.preview;
    const result = form.querySelector('.result');
    let runs = 0;

    // The files keep their paths inside a chosen folder; the catalogue is
    // the list.txt nearest the top, or, without one, every file is shown.
    async function show(entries) {
        const lists = entries.filter(entry => baseName(entry.path).toLowerCase() === 'list.txt')
            .sort((a, b) => a.path.split('/').length - b.path.split('/').length);
        const args = lists.length ? [lists[0].path] : entries.map(entry => entry.path);
        const runNumber = ++runs;
        result.hidden = false;
        result.classList.add('busy');
        result.querySelector('.command code').textContent = commandLine('preview', args);
        const files = await Promise.all(entries.map(async entry => ({name: entry.path, data: await fileBytes(entry.file)})));
        const shown = await run({program: 'preview', args, files, key: 'card'});
        if (shown.cancelled || runNumber !== runs) return;
        result.classList.remove('busy');
        result.classList.toggle('failed', shown.code !== 0);
        result.querySelector('.messages').textContent = messageText(shown);
        const downloads = result.querySelector('.downloads');
        const pictures = result.querySelector('.preview-pictures');
        revokeUrlsIn(result);
        downloads.textContent = '';
        pictures.textContent = '';
        const pages = shown.files.filter(file => /\.png$/i.test(file.name))
            .sort((a, b) => a.name < b.name ? -1 : 1);
        for (const page of pages) {
            const link = downloadLink(baseName(page.name), page.data);
            downloads.append(link, ' ');
            pictures.append(el('img', {src: link.href, alt: baseName(page.name), class: 'preview-picture'}));
        }
    }

    for (const input of form.querySelectorAll('input[type=file]')) acceptInput(input, show);
    acceptDrops(form, show, message => {
        ++runs;
        revokeUrlsIn(result);
        result.querySelector('.downloads').textContent = '';
        result.querySelector('.preview-pictures').textContent = '';
        result.querySelector('.command code').textContent = '';
        result.querySelector('.messages').textContent = message;
        result.classList.remove('busy');
        result.classList.add('failed');
        result.hidden = false;
    });
}

// ---------------------------------------------------------------------------
// Building a card (cardmake, then preview on the card)

// What cardmake reads of a collection: the games, their .ini files and the
// pictures it may make covers of. Only these go to the worker, so a folder
// that also holds sources, builds or videos costs no memory.
const COLLECTION_FILE = /\.(hex|ini|png|jpe?g|bmp|gif|tga|psd|pnm|ppm|pgm|pbm)$/i;

// Paths in the byte order of their UTF-8, as cardmake orders games.
function byteOrder(a, b) {
    const x = new TextEncoder().encode(a), y = new TextEncoder().encode(b);
    for (let i = 0; i < x.length && i < y.length; ++i) if (x[i] !== y[i]) return x[i] - y[i];
    return x.length - y.length;
}

// A collection as cardmake is given it: every folder at its top (a chosen
// folder is one) and every .hex dropped on its own are its sources; the
// files keep their paths under them.
function collectionOf(entries) {
    const sources = new Set(), folders = new Set();
    for (const {path} of entries) {
        const slash = path.indexOf('/');
        if (slash > 0) {
            sources.add(path.slice(0, slash));
            folders.add(path.slice(0, slash));
        } else if (/\.hex$/i.test(path)) {
            sources.add(path);
        }
    }
    const files = entries.filter(entry => COLLECTION_FILE.test(entry.path))
        .map(entry => ({name: entry.path, data: entry.file}));
    // The card is made in a folder of its own, named apart from the sources.
    const taken = new Set(entries.map(entry => entry.path.split('/')[0].toLowerCase()));
    let card = 'card';
    for (let n = 2; taken.has(card); ++n) card = 'card' + n;
    return {sources: [...sources].sort(byteOrder), folders: [...folders], files, card};
}

// A program's messages, its ERROR and WARNING lines marked.
function showMessages(box, text) {
    box.textContent = '';
    text.split('\n').forEach((line, i) => {
        if (i) box.append('\n');
        const kind = /^ERROR/.test(line) ? 'error-line' : /^WARNING/.test(line) ? 'warning-line' : null;
        box.append(kind ? el('span', {class: kind, text: line}) : line);
    });
}

function setUpCardBuild(gamesTab) {
    const form = document.forms.cardmake;
    const settings = form.querySelector('.settings');
    const result = form.querySelector('.result');
    const messages = result.querySelector('.messages');
    const previewMessages = result.querySelector('.preview-messages');
    const downloads = result.querySelector('.downloads');
    const pictures = result.querySelector('.preview-pictures');
    const catalogue = result.querySelector('.catalogue');
    const playGames = result.querySelector('.play-games');
    let collection = null, runs = 0, signature = '';

    function choose(entries) {
        collection = collectionOf(entries);
        const games = collection.files.filter(file => /\.hex$/i.test(file.name)).length;
        form.querySelector('.collection').textContent = collection.sources.length
            ? `${collection.sources.join(', ')}: ${games} .hex file${games === 1 ? '' : 's'}` : '';
        signature = '';
        build();
    }

    function refuseDrop(message) {
        collection = null;
        ++runs;
        result.hidden = false;
        result.classList.remove('busy');
        result.querySelector('.card-command code').textContent = '';
        clearShown();
        showMessages(messages, message);
    }

    function clearShown() {
        revokeUrlsIn(result);
        downloads.textContent = '';
        pictures.textContent = '';
        playGames.textContent = '';
        previewMessages.textContent = '';
        catalogue.textContent = '';
        result.querySelector('.catalogue-text').hidden = true;
        result.querySelector('.preview-command').hidden = true;
    }

    // cardmake makes the card in an empty folder from the collection; the
    // card's files are offered as they are, in card.zip, and preview shows
    // the card as the device does.
    async function build() {
        linkThresholdToDither(settings);
        if (!collection) return;
        const args = ['-o', collection.card, ...settingsArgs(settings), ...collection.sources];
        if (JSON.stringify(args) === signature) return;
        signature = JSON.stringify(args);
        const runNumber = ++runs;
        const stale = done => done.cancelled || runNumber !== runs;
        result.hidden = false;
        if (!collection.sources.length) {
            result.querySelector('.card-command code').textContent = '';
            clearShown();
            showMessages(messages, 'No games here: choose or drop a folder that holds .hex files.');
            return;
        }
        result.classList.add('busy');
        result.querySelector('.card-command code').textContent = commandLine('cardmake', args);
        const made = await run({program: 'cardmake', args, files: collection.files, key: 'card-build',
                                folders: [collection.card, ...collection.folders]});
        if (stale(made)) return;
        clearShown();
        showMessages(messages, messageText(made));
        const prefix = collection.card + '/';
        const card = made.files.filter(file => file.name.startsWith(prefix))
            .map(file => ({name: file.name.slice(prefix.length), data: file.data}))
            .sort((a, b) => byteOrder(a.name, b.name));
        if (!card.length) { result.classList.remove('busy'); return; }
        const entries = {};
        for (const file of card) entries[file.name] = file.data;
        const zip = fflate.zipSync(entries, {level: 0});
        const games = card.filter(file => /\.hex$/i.test(file.name)).length;
        downloads.append(downloadLink('card.zip', zip,
                                      `The card as a zip (card.zip: ${games} game${games === 1 ? '' : 's'})`));

        const list = card.find(file => file.name === 'list.txt');
        if (!list) { result.classList.remove('busy'); return; }
        catalogue.textContent = new TextDecoder().decode(list.data);
        result.querySelector('.catalogue-text').hidden = false;
        // Each game of the card, to play on the Games tab.
        const titles = {};
        for (const line of catalogue.textContent.split('\r\n'))
            if (line.length > 9) titles[line.slice(0, 8).trim().toUpperCase()] = line.slice(9).trim();
        const programs = card.filter(file => /\.hex$/i.test(file.name));
        if (programs.length) playGames.append('Play: ');
        for (const program of programs) {
            const button = el('button', {type: 'button', class: 'play-game'}, titles[stem(program.name).toUpperCase()] || program.name);
            button.addEventListener('click', () => gamesTab.play(program.name, program.data));
            playGames.append(button, ' ');
        }
        const previewArgs = [prefix + 'list.txt'];
        const previewCommand = result.querySelector('.preview-command');
        previewCommand.querySelector('code').textContent = commandLine('preview', previewArgs);
        previewCommand.hidden = false;
        const shown = await run({program: 'preview', args: previewArgs, key: 'card-build-preview',
                                 files: card.map(file => ({name: prefix + file.name, data: file.data}))});
        if (stale(shown)) return;
        result.classList.remove('busy');
        showMessages(previewMessages, messageText(shown));
        const pages = shown.files.filter(file => /\.png$/i.test(file.name))
            .sort((a, b) => byteOrder(a.name, b.name));
        for (const page of pages) {
            const link = downloadLink(baseName(page.name), page.data);
            downloads.append(' ', link);
            pictures.append(el('img', {src: link.href, alt: 'the card as the device shows it: ' + baseName(page.name),
                                       class: 'preview-picture'}));
        }
    }

    onSettingsChange(settings, build, 250);
    acceptInput(form.querySelector('input[type=file]'), choose);
    acceptDrops(form, choose, refuseDrop);
}

// ---------------------------------------------------------------------------

// The cover options of a card: picfit's own controls, copied from the
// Covers form as index.html has them (so at picfit's defaults), less the
// crop, which cardmake does not take.
function placeCoverOptions() {
    const covers = document.forms.picfit.querySelector('.settings.shared');
    for (const place of document.querySelectorAll('.cover-options')) {
        const copy = covers.cloneNode(true);
        copy.querySelector('legend').textContent = 'Covers of the games';
        copy.querySelector('[name=crop]').closest('label').remove();
        place.replaceWith(copy);
    }
}

// The controls of the picture options, written once in index.html's
// template, in each form that takes them.
function placePictureOptions() {
    const template = document.getElementById('picture-options');
    for (const place of document.querySelectorAll('.picture-options'))
        place.replaceWith(template.content.cloneNode(true));
}

// ---------------------------------------------------------------------------
// Games (the simulated device)

const GAME_ZOOM = 4;
// The keys that are the device's buttons, and their bits.
const GAME_KEYS = {ArrowUp: 0, ArrowRight: 1, ArrowLeft: 2, ArrowDown: 3, z: 4, Z: 4, x: 5, X: 5};

function setUpGames(covers) {
    const form = document.forms.hexrun;
    const player = form.querySelector('.player');
    const canvas = form.querySelector('.game-screen');
    const status = form.querySelector('.game-status');
    const messages = form.querySelector('.messages');
    const nameShown = form.querySelector('.game-name');
    const command = form.querySelector('.command code');
    let game = null, current = null, screen = null, held = 0, drawn = true;
    let audio = null, playHead = 0;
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
        screen = null;
        held = 0;
        rates.length = 0;
        draw();
        if (!audio && typeof AudioContext === 'function') {
            try { audio = new AudioContext(); } catch (error) { audio = null; }
        }
        const rate = audio ? audio.sampleRate : 48000;
        engineStarted.then(() => {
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
        document.getElementById('tab-hexrun').click();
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
        const shot = document.createElement('canvas');
        shot.width = 128;
        shot.height = 64;
        const context = shot.getContext('2d');
        const image = context.createImageData(128, 64);
        for (let i = 0; i < 128 * 64; i++) {
            const value = screen[i] ? 255 : 0;
            image.data.set([value, value, value, 255], i * 4);
        }
        context.putImageData(image, 0, 0);
        shot.toBlob(blob => {
            covers.add([{file: new File([blob], stem(current.name) + ' screen.png', {type: 'image/png'})}]);
            document.getElementById('tab-picfit').click();
        }, 'image/png');
    });
    form.querySelector('.restart').addEventListener('click', () => { if (current) start(); });
    acceptInput(form.querySelector('.game-file'), choose);
    acceptDrops(form, choose, message => { messages.textContent = message; });
    return {play};
}

function main() {
    placePictureOptions();
    placeCoverOptions();
    for (const form of document.forms) form.addEventListener('submit', event => event.preventDefault());
    setUpTabs();
    engineStarted = startEngine();
    engineStarted.catch(() => {});
    const covers = setUpCovers();
    setUpSprites();
    setUpFonts();
    setUpCard();
    const games = setUpGames(covers);
    setUpCardBuild(games);
}

main();

})();

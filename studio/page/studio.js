// studio.js: the page's side of the studio, the part its tabs share. The page
// gathers files and settings, asks the engine (engine.js: our programs
// compiled to WebAssembly, run in a worker) to run the programs with the
// command line a person would type, and shows and offers exactly the files
// the programs write.
//
// This script holds what more than one tab uses, as KivStudio: small
// helpers, the option controls, drawing as the display shows it, the engine
// client, files from inputs and drops, and the tabs themselves; it places
// the shared controls in the forms and starts the engine. Each tab has a
// script of its own, loaded after this one (covers.js, sprites.js, fonts.js,
// card.js, games.js), that sets up its section of index.html.
//
// Every control of a form is named after its program's long option and holds
// the program's own values; its initial value in index.html is the program's
// default, so an option goes on the command line only when it was changed.
'use strict';

var KivStudio = (function () {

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

// The controls of the picture options, written once in index.html's
// template, in each form that takes them.
function placePictureOptions() {
    const template = document.getElementById('picture-options');
    for (const place of document.querySelectorAll('.picture-options'))
        place.replaceWith(template.content.cloneNode(true));
}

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

// A width x height two-tone PNG, white where `lit(x, y)`, black elsewhere,
// as a Blob.
function twoTonePng(width, height, lit) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const image = context.createImageData(width, height);
    for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++) {
            const value = lit(x, y) ? 255 : 0;
            image.data.set([value, value, value, 255], (y * width + x) * 4);
        }
    context.putImageData(image, 0, 0);
    return new Promise(resolve => canvas.toBlob(resolve, 'image/png'));
}

// Whether pixel (x, y) is lit in page bytes `width` columns wide (a byte a
// column of 8 rows, bit 0 the top one).
function pageBit(bytes, width, x, y) {
    return (bytes[(y >> 3) * width + x] >> (y & 7)) & 1;
}

function clearCanvas(canvas) {
    canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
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

// The engine once it has started, for a game played on it; rejected when it
// cannot run.
function engineReady() {
    return engineStarted.then(() => engine);
}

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

// Shows the tab of a program's section ('picfit' for the Covers tab).
function showTab(program) {
    document.getElementById('tab-' + program).click();
}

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
// The page's start: the shared controls placed, the tabs, the engine. The
// tabs' scripts set up their sections after this.

placePictureOptions();
placeCoverOptions();
for (const form of document.forms) form.addEventListener('submit', event => event.preventDefault());
setUpTabs();
engineStarted = startEngine();
engineStarted.catch(() => {});

return {
    el, commandLine, baseName, stem, fileBytes, messageText, downloadLink, revokeUrlsIn, onSettingsChange,
    namedControls, settingsArgs, linkThresholdToDither, drawPixels, drawTwoTonePng, twoTonePng, pageBit, clearCanvas,
    run, engineReady,
    acceptDrops, acceptInput, showTab,
    // What a tab offers the others, under its name: the Covers tab takes
    // pictures (covers.add) and the Games tab plays a game (games.play).
    // Each tab's script puts its own here.
    tabs: {},
};

})();

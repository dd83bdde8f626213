// covers.js: the Covers tab. Every picture chosen or dropped becomes a 64x64
// two-tone cover, each by a run of picfit of its own, with the settings every
// picture shares or with its own; dragging on a picture frames its cover.
// Each cover is offered as picfit writes it, and all of them as covers.zip.
// Runs picfit. The Games tab hands it screens to make covers of (covers.add).
'use strict';

(function () {

const {el, commandLine, baseName, stem, messageText, downloadLink, revokeUrlsIn, onSettingsChange, namedControls,
       settingsArgs, linkThresholdToDither, drawTwoTonePng, clearCanvas, run, acceptDrops, acceptInput,
       tabs} = KivStudio;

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

// The lines a program printed that say something went wrong, or all of its
// output when it has none of those (a usage message, say).
function problemLines(result) {
    const text = messageText(result);
    const lines = text.split('\n').filter(line => /^(ERROR|WARNING)/.test(line));
    return lines.length ? lines.join('\n') : text.trim();
}

// Calls `action` once things have been quiet for `wait` milliseconds.
function debounce(action, wait) {
    let timer = 0;
    return function (...args) {
        clearTimeout(timer);
        timer = setTimeout(() => action(...args), wait);
    };
}

// Copies every named control's value from one set to another of the same shape.
function copySettings(from, to) {
    const source = namedControls(from), target = namedControls(to);
    source.forEach((control, i) => {
        if (control.type === 'checkbox') target[i].checked = control.checked;
        else target[i].value = control.value;
    });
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

tabs.covers = setUpCovers();

})();

// cardGame.js: the Card tab's opened game, over the grid where one looks:
// its title to edit, why its cover is what it is (and cardmake's doubt of
// it), its candidates made covers as the card's options make them (its
// pictures, its title screen, another program's title screen where that is
// the choice, no cover), a strip of the screens its runs showed to take any
// one, a crop of a picture cover, and a way off the card.
'use strict';

var KivCard = KivCard || {};

KivCard.game = function (editor, card) {
    const {el, baseName, fileBytes, run, settingsArgs, drawTwoTonePng, twoTonePng} = KivStudio;
    const {sections, catalogueTitle} = KivCard.ini;
    const PICTURE_FILE = /\.(png|jpe?g|bmp|gif|tga|psd|pnm|ppm|pgm|pbm)$/i;
    let opened = null;

    const choiceOf = name => sections(card.choices())[name.toUpperCase()] || {};
    const TITLE_SCREEN_OF = 'title screen of ';

    // The collection's .hex file of a game on the card: the one of its bytes.
    async function sourceOf(name) {
        const program = card.made().files[name + '.HEX'];
        for (const file of card.collection().files.filter(f => /\.hex$/i.test(f.name))) {
            if (file.data.size !== program.length) continue;
            const bytes = await fileBytes(file.data);
            if (bytes.every((byte, i) => byte === program[i])) return file.name;
        }
        return null;
    }

    // A picture's path as cover= gives it, as cardmake writes it: from the
    // folder of the first source that holds it, unless a source tried
    // before holds a picture of that path; else the path as it is.
    let namesOf = null, names = null;
    function coverPath(path) {
        const {sources, folders, files} = card.collection();
        if (namesOf !== card.collection()) {
            namesOf = card.collection();
            names = new Set(files.map(file => file.name));
        }
        const prefixes = sources.map(source => folders.includes(source) ? source + '/' : '');
        for (const prefix of prefixes) {
            if (!path.startsWith(prefix) || path === prefix) continue;
            const from = path.slice(prefix.length);
            const first = prefixes.find(other => names.has(other + from));
            return first !== undefined && first + from === path ? from : path;
        }
        return path;
    }

    // The program whose title screen a cover=title screen of PATH is (PATH
    // found as a picture's is, from the collection's folder), as the
    // collection names it, or null where it holds none; undefined for any
    // other cover.
    function otherProgramOf(cover) {
        if (cover.length <= TITLE_SCREEN_OF.length || cover.slice(0, TITLE_SCREEN_OF.length).toLowerCase() !== TITLE_SCREEN_OF)
            return undefined;
        const path = cover.slice(TITLE_SCREEN_OF.length);
        const programs = card.collection().files.filter(file => /\.hex$/i.test(file.name));
        const file = programs.find(program => coverPath(program.name) === path) || programs.find(program => program.name === path);
        return file ? file.name : null;
    }

    // A cover made of a picture as the card's options make it, drawn.
    async function drawCover(canvas, name, data, key, options) {
        const made = await run({program: 'picfit', args: ['-o', 'cover', ...settingsArgs(card.settings), ...(options || []), name],
                                files: [{name, data}], folders: ['cover'], key});
        const png = !made.cancelled && made.files.find(file => /\.png$/i.test(file.name));
        if (png) await drawTwoTonePng(canvas, png.data, 2);
        return Boolean(png);
    }

    async function screenPng(screen) {
        const blob = await twoTonePng(128, 64, (x, y) => card.results.lit(screen, x, y));
        return new Uint8Array(await blob.arrayBuffer());
    }

    function candidateButton(name, candidate, className) {
        const canvas = el('canvas', {width: 129, height: 129});
        card.drawSht(canvas, null, 2);
        const button = el('button', {type: 'button', class: className, 'data-cover': candidate.value,
                                     'aria-pressed': 'false', title: candidate.label},
                          canvas, el('span', {text: candidate.label}));
        button.addEventListener('click', () => {
            const tile = card.tileOf(name), tileCanvas = tile && tile.querySelector('canvas');
            if (tileCanvas) tileCanvas.getContext('2d').drawImage(canvas, 0, 0, tileCanvas.width, tileCanvas.height);
            card.choose(name, candidate.value);
            const now = choiceOf(name);
            markChosen(now);
            showCrop(name, now);
        });
        if (candidate.file) {
            drawCover(canvas, candidate.file.name, candidate.file.data, 'candidate:' + candidate.value).then(drawn => {
                if (drawn) return;
                button.disabled = true;
                button.lastChild.textContent += ' (not a picture the decoder reads)';
            });
        } else if (candidate.screen) {
            screenPng(candidate.screen).then(png => drawCover(canvas, 'screen.png', png, 'candidate:' + candidate.value));
        }
        return button;
    }

    // The game opened: its title, why its cover is what it is, its
    // candidates and the strip of its screens.
    async function open(name) {
        const sameGame = opened === name && !editor.hidden;
        opened = name;
        editor.hidden = false;
        const line = card.made().lines.find(l => l.name === name);
        const choice = choiceOf(name);
        const about = card.about(name);
        editor.querySelector('.editor-name').textContent = `${line.title} (${name}.HEX)`;
        editor.querySelector('.editor-why').textContent = about.why;
        const doubt = editor.querySelector('.editor-doubt');
        doubt.hidden = !about.doubt;
        doubt.textContent = about.doubt ? 'In doubt: ' + about.doubt : '';
        const titleInput = editor.querySelector('.game-title');
        if (!sameGame || document.activeElement !== titleInput) titleInput.value = choice.title || line.title;
        showTitle(titleInput.value);
        showCrop(name, choice);
        if (sameGame) return markChosen(choice);
        const box = editor.querySelector('.candidates'), strip = editor.querySelector('.screen-strip');
        box.textContent = '';
        strip.textContent = '';
        const source = await sourceOf(name);
        if (opened !== name) return;
        const candidates = [];
        let screens = [];
        if (source) {
            const folder = source.includes('/') ? source.slice(0, source.lastIndexOf('/') + 1) : '';
            for (const file of card.collection().files)
                if (PICTURE_FILE.test(file.name) && file.name.startsWith(folder) && !file.name.slice(folder.length).includes('/'))
                    candidates.push({value: coverPath(file.name), label: baseName(file.name), file});
            // Its title screen (past a splash where pressing past one led to
            // a title of its own), then every screen its runs showed, by when:
            // intros, the screen before a press, what the press led to.
            const title = card.results.titleOf(source);
            if (title) candidates.push({value: 'title screen', label: 'its title screen', screen: title.screen});
            screens = card.results.stripOf(source);
        }
        // The title screen of another program of the same game, where that
        // is the cover chosen, or the one cardmake chose: offered as what it
        // is, to keep or take again.
        for (const cover of new Set([choice.cover, (card.own(name) || {}).cover])) {
            const other = cover && otherProgramOf(cover);
            if (other === undefined) continue;
            const title = other && card.results.titleOf(other);
            candidates.push({value: cover, label: 'the title screen of ' + cover.slice(TITLE_SCREEN_OF.length),
                             screen: title && title.screen});
        }
        candidates.push({value: 'none', label: 'no cover'});
        candidates.forEach((candidate, i) => {
            candidate.label = `${i + 1}: ${candidate.label}`;
            box.append(candidateButton(name, candidate, 'candidate'));
        });
        for (const screen of screens)
            strip.append(candidateButton(name, {value: `screen at ${screen.seconds} s`, screen: screen.screen,
                                                label: `${screen.kind === 'intro' ? 'an intro' : screen.kind === 'title' ? 'its title' : 'a screen'} at ${screen.seconds} s`},
                                         'strip-screen'));
        editor.querySelector('.strip-box').hidden = screens.length === 0;
        markChosen(choice);
    }

    function markChosen(choice) {
        for (const button of editor.querySelectorAll('.candidate, .strip-screen'))
            button.setAttribute('aria-pressed', String(button.dataset.cover === choice.cover));
    }

    function close() {
        opened = null;
        editor.hidden = true;
    }

    // The candidate of that number (1 the first), as a click takes it.
    function pick(number) {
        const button = editor.querySelectorAll('.candidate')[number - 1];
        if (button && !button.disabled) button.click();
    }

    function showTitle(title) {
        const {shown, bytes} = catalogueTitle(title.trim());
        editor.querySelector('.title-shown').textContent = shown;
        const count = editor.querySelector('.title-bytes');
        count.textContent = `${bytes} of 31 bytes` + (bytes > 31 ? ': the device shows the first 31' : '');
        count.classList.toggle('over', bytes > 31);
    }

    // The crop of a picture cover: the picture, and a frame dragged on it.
    let cropUrl = null;
    // The picture file a cover= names, of those in the collection.
    let picturesOf = null, pictures = null;
    function pictureOf(cover) {
        if (picturesOf !== card.collection()) {
            picturesOf = card.collection();
            pictures = new Map();
            for (const file of picturesOf.files)
                if (PICTURE_FILE.test(file.name)) pictures.set(coverPath(file.name), file);
        }
        return pictures.get(cover) || card.collection().files.find(f => f.name === cover);
    }
    function showCrop(name, choice) {
        const box = editor.querySelector('.crop-box');
        const file = choice.cover && pictureOf(choice.cover);
        box.hidden = !file;
        if (!file) return;
        const img = box.querySelector('.crop-picture');
        if (img.dataset.path !== file.name) {
            if (cropUrl) URL.revokeObjectURL(cropUrl);
            cropUrl = URL.createObjectURL(file.data);
            img.src = cropUrl;
            img.dataset.path = file.name;
        }
        const frame = box.querySelector('.crop-frame');
        const place = () => {
            const crop = (choice.crop || '').split(',').map(Number);
            frame.hidden = crop.length !== 4 || !img.naturalWidth;
            if (frame.hidden) return;
            const scale = img.clientWidth / img.naturalWidth;
            Object.assign(frame.style, {left: crop[0] * scale + 'px', top: crop[1] * scale + 'px',
                                        width: crop[2] * scale + 'px', height: crop[3] * scale + 'px'});
        };
        if (img.complete) place(); else img.onload = place;
    }

    const titleInput = editor.querySelector('.game-title');
    let titleTimer = 0;
    titleInput.addEventListener('input', () => {
        const name = opened;
        showTitle(titleInput.value);
        const tile = card.tileOf(name);
        if (tile) tile.querySelector('.tile-title').textContent = catalogueTitle(titleInput.value.trim()).shown;
        clearTimeout(titleTimer);
        if (!titleInput.value.trim()) return;
        titleTimer = setTimeout(() => card.change(name, 'title', titleInput.value.trim()), 300);
    });
    editor.querySelector('.close-editor').addEventListener('click', () => card.close());
    editor.querySelector('.remove-game').addEventListener('click', () => card.takeOff(opened));
    editor.querySelector('.crop-clear').addEventListener('click', () => {
        card.change(opened, 'crop', null);
        showCrop(opened, choiceOf(opened));
    });
    // Dragging across the picture: the region, in the picture's pixels.
    const area = editor.querySelector('.crop-area'), img = area.querySelector('img');
    const frame = area.querySelector('.crop-frame');
    let from = null;
    const at = event => {
        const box = img.getBoundingClientRect(), scale = img.naturalWidth / box.width;
        return [Math.max(0, Math.min(img.naturalWidth, Math.round((event.clientX - box.left) * scale))),
                Math.max(0, Math.min(img.naturalHeight, Math.round((event.clientY - box.top) * scale)))];
    };
    const region = (a, b) => [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1])];
    area.addEventListener('pointerdown', event => {
        from = at(event);
        area.setPointerCapture(event.pointerId);
        event.preventDefault();
    });
    area.addEventListener('pointermove', event => {
        if (!from) return;
        const [x, y, w, h] = region(from, at(event)), scale = img.clientWidth / img.naturalWidth;
        frame.hidden = false;
        Object.assign(frame.style, {left: x * scale + 'px', top: y * scale + 'px', width: w * scale + 'px', height: h * scale + 'px'});
    });
    area.addEventListener('pointerup', event => {
        if (!from) return;
        const [x, y, w, h] = region(from, at(event));
        from = null;
        if (w < 1 || h < 1) return;
        // The cropped cover on the card as soon as picfit has made it,
        // before the card is made again.
        const name = opened, path = img.dataset.path;
        const tile = card.tileOf(name), file = card.collection().files.find(f => f.name === path);
        if (tile && file) {
            const shown = el('canvas');
            drawCover(shown, path, file.data, 'crop:' + name, ['--crop', `${x},${y},${w},${h}`]).then(drawn => {
                const tileCanvas = tile.querySelector('canvas');
                if (drawn) tileCanvas.getContext('2d').drawImage(shown, 0, 0, tileCanvas.width, tileCanvas.height);
            });
        }
        card.change(name, 'crop', `${x},${y},${w},${h}`);
    });

    return {open, close, pick, opened: () => opened};
};

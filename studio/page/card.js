// card.js: the Card tab. Building a card: a folder of games becomes a card
// (offered as card.zip, its games to play on the Games tab), shown as the
// device shows it; runs cardmake, then preview on the card it made. Viewing
// a card: a card's catalogue and picture files shown as the device shows
// them; runs preview.
'use strict';

(function () {

const {el, commandLine, baseName, stem, fileBytes, messageText, downloadLink, revokeUrlsIn, onSettingsChange,
       settingsArgs, linkThresholdToDither, drawPixels, drawTwoTonePng, twoTonePng, pageBit, run, engineReady,
       acceptDrops, acceptInput, tabs} = KivStudio;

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

// The card's choices (CARD.INI, as cardmake reads and writes it): its
// sections by name, each {key: value}.
function choiceSections(text) {
    const sections = {};
    let section = null;
    for (const raw of (text || '').split(/\r?\n/)) {
        const line = raw.trim();
        if (!line || line[0] === ';' || line[0] === '#') continue;
        if (line[0] === '[' && line.endsWith(']')) {
            section = sections[line.slice(1, -1).trim().toUpperCase()] = {};
        } else if (section && line.includes('=')) {
            const at = line.indexOf('=');
            section[line.slice(0, at).trim().toLowerCase()] = line.slice(at + 1).trim();
        }
    }
    return sections;
}

// `text` with the key of a game's section set to `value` (removed for
// null), the section added if it has none; the rest as it was.
function setChoice(text, name, key, value) {
    const lines = (text || '').split('\r\n');
    if (lines[lines.length - 1] === '') lines.pop();
    let start = lines.findIndex(line => line.trim().toUpperCase() === '[' + name + ']');
    if (start < 0) {
        lines.push('', '[' + name + ']');
        start = lines.length - 1;
    }
    let end = start + 1;
    while (end < lines.length && !lines[end].trim().startsWith('[')) ++end;
    const at = lines.slice(start + 1, end).findIndex(line => line.includes('=') &&
                                                     line.slice(0, line.indexOf('=')).trim().toLowerCase() === key);
    if (at >= 0) {
        if (value === null) lines.splice(start + 1 + at, 1);
        else lines[start + 1 + at] = key + '=' + value;
    } else if (value !== null) {
        let last = end;
        while (last > start + 1 && lines[last - 1].trim() === '') --last;
        lines.splice(last, 0, key + '=' + value);
    }
    return lines.join('\r\n') + '\r\n';
}

// A title as the catalogue holds it: 31 bytes of its UTF-8, cut at the
// start of a character.
function catalogueTitle(title) {
    const bytes = new TextEncoder().encode(title);
    let end = Math.min(bytes.length, 31);
    while (end > 0 && end < bytes.length && (bytes[end] & 0xc0) === 0x80) --end;
    return {shown: new TextDecoder().decode(bytes.slice(0, end)), bytes: bytes.length};
}

// A picture file's 512 page bytes drawn as the display shows them.
function drawSht(canvas, sht, zoom) {
    drawPixels(canvas, 64, 64, zoom, (x, y) => sht && sht.length === 512 ? pageBit(sht, 64, x, y) : 0);
}

const PICTURE_FILE = /\.(png|jpe?g|bmp|gif|tga|psd|pnm|ppm|pgm|pbm)$/i;

function setUpCardBuild() {
    const form = document.forms.cardmake;
    const settings = form.querySelector('.settings');
    const result = form.querySelector('.result');
    const messages = result.querySelector('.messages');
    const previewMessages = result.querySelector('.preview-messages');
    const downloads = result.querySelector('.downloads');
    const pictures = result.querySelector('.preview-pictures');
    const catalogue = result.querySelector('.catalogue');
    const playGames = result.querySelector('.play-games');
    const progress = result.querySelector('.card-progress');
    const workbench = result.querySelector('.workbench');
    const grid = workbench.querySelector('.card-grid');
    const editor = workbench.querySelector('.game-editor');
    let collection = null, runs = 0, signature = '';
    // The card maker's choices (the card's CARD.INI), the games' runs made
    // so far (kept for the collection: a change runs no game again), and
    // the card last made.
    let choices = null, reports = [], made = null, opened = null;
    // Whether the choices are the card maker's (a change made here, or a
    // card dropped with the collection): only then is the card made from
    // them; else it is made anew as cardmake makes it of the collection
    // alone, with the options as they are now.
    let chosen = false;

    async function choose(entries) {
        // A card dropped with the collection (its folder, or card.zip)
        // brings its choices: its CARD.INI.
        choices = null;
        const cardFolders = entries.filter(entry => baseName(entry.path).toUpperCase() === 'CARD.INI')
            .map(entry => entry.path.slice(0, entry.path.length - 'CARD.INI'.length));
        for (const entry of entries) {
            if (baseName(entry.path).toUpperCase() === 'CARD.INI') {
                choices = new TextDecoder().decode(await fileBytes(entry.file));
            } else if (/\.zip$/i.test(entry.path)) {
                try {
                    const files = fflate.unzipSync(await fileBytes(entry.file));
                    const ini = Object.keys(files).find(name => /(^|\/)CARD\.INI$/i.test(name));
                    if (ini) choices = new TextDecoder().decode(files[ini]);
                } catch (error) { /* not a zip: not a card */ }
            }
        }
        chosen = choices !== null;
        entries = entries.filter(entry => !/\.zip$/i.test(entry.path) &&
                                          !cardFolders.some(folder => entry.path.startsWith(folder)));
        collection = collectionOf(entries);
        reports = [];
        opened = null;
        made = null;
        const games = collection.files.filter(file => /\.hex$/i.test(file.name)).length;
        form.querySelector('.collection').textContent = collection.sources.length
            ? `${collection.sources.join(', ')}: ${games} .hex file${games === 1 ? '' : 's'}` +
              (choices === null ? '' : ', with a card\'s CARD.INI') : '';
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
        progress.hidden = true;
        result.querySelector('.catalogue-text').hidden = true;
        result.querySelector('.preview-command').hidden = true;
    }

    function showProgress(done, total) {
        progress.hidden = false;
        progress.querySelector('progress').max = Math.max(total, 1);
        progress.querySelector('progress').value = done;
        progress.querySelector('.progress-text').textContent = `${done} of ${total} games`;
    }

    // A game is code from a stranger: cardmake runs those it needs title
    // screens of as the page asks, each in a worker of its own, so that a
    // game that brings its run down fails alone. A run of cardmake lists
    // the runs it lacks (.title-runs/wanted: a line each, a name, the .hex
    // file's path and the codes of any screens to press past, parted by
    // tabs); each is run with cardmake's worker option, its report put in
    // .title-runs under its name (or one that says why there is none); then
    // cardmake runs again with them. Games that stop at a splash another
    // two show are wanted again, pressing past it: a third run at most.
    // The card is made in an empty folder from the collection and the
    // card's CARD.INI, as cardmake makes it anew from them.
    const titleRunSeconds = 60;
    const cardmakeRounds = 3;

    async function makeCard(args, superseded) {
        const choiceFiles = !chosen || choices === null ? []
            : [{name: collection.card + '/CARD.INI', data: new TextEncoder().encode(choices)}];
        const job = {program: 'cardmake', args, key: 'card-build',
                     folders: [collection.card, ...collection.folders, '.title-runs']};
        for (let round = 1; ; ++round) {
            const made = await run(Object.assign({}, job, {files: [...collection.files, ...choiceFiles, ...reports]}));
            const wanted = made.files.find(file => file.name === '.title-runs/wanted');
            if (made.cancelled || !wanted || round === cardmakeRounds || superseded()) return made;
            // "@FILE": the screens to press past are in that file of cardmake's.
            const games = new TextDecoder().decode(wanted.data).split('\n').filter(line => line.includes('\t'))
                .map(line => line.split('\t')).map(([name, path, ...skip]) => ({name, path, skip,
                    files: made.files.filter(file => skip.includes('@' + file.name))}));
            await runGames(games, superseded);
            if (superseded()) return {cancelled: true};
        }
    }

    // Each game's run in a worker of its own, a few at once; its report goes
    // into `reports`, the progress bar counting them.
    async function runGames(games, superseded) {
        const engine = await engineReady();
        let next = 0, done = 0;
        showProgress(0, games.length);
        async function runNext() {
            while (next < games.length && !superseded()) {
                const game = games[next++];
                const hex = collection.files.find(file => file.name === game.path);
                const alone = await engine.runAlone({program: 'cardmake',
                                                     args: ['--title-run-worker', game.path, ...game.skip],
                                                     files: hex ? [hex, ...game.files] : []}, titleRunSeconds);
                let report = alone.stdout;
                if (alone.code !== 0 || !report.startsWith('kivtools title run 1\n')) {
                    report = 'kivtools title run 1\nnone ' + (alone.timedOut
                        ? `its game's run took more than ${titleRunSeconds} s and was stopped`
                        : 'its game\'s run failed') + '\n';
                }
                reports.push({name: '.title-runs/' + game.name, data: new TextEncoder().encode(report), path: game.path,
                              skip: game.skip.length});
                if (superseded()) return;
                showProgress(++done, games.length);
                showRun(game.path, report);
            }
        }
        const atOnce = Math.max(1, Math.min(games.length, navigator.hardwareConcurrency || 2, 4));
        await Promise.all(Array.from({length: atOnce}, runNext));
    }

    // cardmake makes the card in an empty folder from the collection and
    // the choices; the card's files are offered as they are, in card.zip,
    // shown on the workbench, and preview shows the card as the device does.
    async function build() {
        linkThresholdToDither(settings);
        if (!collection) return;
        const args = ['-o', collection.card, ...settingsArgs(settings), ...collection.sources];
        if (JSON.stringify([args, chosen && choices]) === signature) return;
        signature = JSON.stringify([args, chosen && choices]);
        const runNumber = ++runs;
        const stale = done => done.cancelled || runNumber !== runs;
        result.hidden = false;
        if (!collection.sources.length) {
            result.querySelector('.card-command code').textContent = '';
            clearShown();
            workbench.hidden = true;
            showMessages(messages, 'No games here: choose or drop a folder that holds .hex files.');
            return;
        }
        result.classList.add('busy');
        result.querySelector('.card-command code').textContent = commandLine('cardmake', args);
        if (!made) grid.textContent = '';
        const cardmade = await makeCard(args, () => runNumber !== runs);
        if (stale(cardmade)) return;
        clearShown();
        showMessages(messages, messageText(cardmade));
        // A card is offered only once cardmake has made it (it ends with
        // list.txt), not after a failure part of the way.
        if (cardmade.code !== 0 && cardmade.code !== 1) { result.classList.remove('busy'); return; }
        const prefix = collection.card + '/';
        const card = cardmade.files.filter(file => file.name.startsWith(prefix))
            .map(file => ({name: file.name.slice(prefix.length), data: file.data}));
        // The CARD.INI it was given, where cardmake had nothing to change in it.
        if (chosen && choices !== null && !card.some(file => file.name === 'CARD.INI'))
            card.push({name: 'CARD.INI', data: new TextEncoder().encode(choices)});
        card.sort((a, b) => byteOrder(a.name, b.name));
        const list = card.find(file => file.name === 'list.txt');
        if (!list) { result.classList.remove('busy'); return; }
        const ini = card.find(file => file.name === 'CARD.INI');
        if (ini) {
            choices = new TextDecoder().decode(ini.data);
            if (chosen) signature = JSON.stringify([args, choices]);
        }
        const entries = {};
        for (const file of card) entries[file.name] = file.data;
        const zip = fflate.zipSync(entries, {level: 0});
        const games = card.filter(file => /\.hex$/i.test(file.name)).length;
        downloads.append(downloadLink('card.zip', zip,
                                      `The card as a zip (card.zip: ${games} game${games === 1 ? '' : 's'})`));

        catalogue.textContent = new TextDecoder().decode(list.data);
        result.querySelector('.catalogue-text').hidden = false;
        made = {files: entries, lines: catalogue.textContent.split('\r\n').filter(line => line.length > 9)
                    .map(line => ({name: line.slice(0, 8).trim(), title: line.slice(9).trim()})),
                why: reasonsOf(messageText(cardmade))};
        showWorkbench();
        // Each game of the card, to play on the Games tab.
        const titles = {};
        for (const line of made.lines) titles[line.name.toUpperCase()] = line.title;
        const programs = card.filter(file => /\.hex$/i.test(file.name));
        if (programs.length) playGames.append('Play: ');
        for (const program of programs) {
            const button = el('button', {type: 'button', class: 'play-game'}, titles[stem(program.name).toUpperCase()] || program.name);
            button.addEventListener('click', () => tabs.games.play(program.name, program.data));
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
        // How many cards the page has made: what a test waits on after a change.
        result.dataset.made = String(Number(result.dataset.made || 0) + 1);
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

    // While the games run, each one's screen as its run ends: the card's
    // grid fills with them until cardmake has made the covers.
    function showRun(path, report) {
        workbench.hidden = false;
        if (grid.querySelector('.card-game')) grid.textContent = '';
        const rows = report.split('\n').slice(2, 66);
        const canvas = el('canvas', {class: 'run-screen'});
        drawPixels(canvas, 128, 64, 1, (x, y) => rows.length === 64 && rows[y][x] === '#' ? 1 : 0);
        const folder = path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : path;
        grid.append(el('li', {class: 'card-run'}, canvas, el('span', {class: 'tile-title', text: baseName(folder)}),
                       el('span', {class: 'tile-why', text: /^title /m.test(report) ? 'its title screen' : 'its run'})));
    }

    // Why each game's cover is what it is, from cardmake's lines.
    function reasonsOf(text) {
        const why = {};
        for (const line of text.split('\n')) {
            const added = /^Added ".*" as ([^ ]+)\.HEX, (.*)$/.exec(line);
            if (added) why[added[1].toUpperCase()] = added[2];
        }
        return why;
    }

    // The workbench: the card's games in its order, each its cover and
    // title as the device shows them, with why its cover is what it is.
    function showWorkbench() {
        workbench.hidden = false;
        grid.textContent = '';
        for (const {name, title} of made.lines) {
            const canvas = el('canvas', {class: 'tile-cover', width: 129, height: 129});
            drawSht(canvas, made.files[name + '.sht'], 2);
            const button = el('button', {type: 'button', class: 'card-game', 'data-name': name},
                              canvas, el('span', {class: 'tile-title', text: title}),
                              el('span', {class: 'tile-why', text: made.why[name.toUpperCase()] || ''}));
            button.addEventListener('click', () => openGame(name));
            grid.append(el('li', {}, button));
        }
        if (opened && made.lines.some(line => line.name === opened)) openGame(opened);
        else closeGame();
    }

    function tileOf(name) {
        return grid.querySelector(`.card-game[data-name="${CSS.escape(name)}"]`);
    }

    function closeGame() {
        opened = null;
        editor.hidden = true;
        for (const tile of grid.querySelectorAll('.card-game.open')) tile.classList.remove('open');
    }

    // A change of the card maker's: into CARD.INI, then the card made
    // again from it.
    function change(name, key, value) {
        choices = setChoice(choices, name, key, value);
        chosen = true;
        build();
    }

    // The collection's .hex file of a game on the card: the one of its bytes.
    async function sourceOf(name) {
        const program = made.files[name + '.HEX'];
        for (const file of collection.files.filter(f => /\.hex$/i.test(f.name))) {
            if (file.data.size !== program.length) continue;
            const bytes = await fileBytes(file.data);
            if (bytes.every((byte, i) => byte === program[i])) return file.name;
        }
        return null;
    }

    // A cover made of a picture as the card's options make it, drawn.
    async function drawCover(canvas, name, data, key, options) {
        const made = await run({program: 'picfit', args: ['-o', 'cover', ...settingsArgs(settings), ...(options || []), name],
                                files: [{name, data}], folders: ['cover'], key});
        const png = !made.cancelled && made.files.find(file => /\.png$/i.test(file.name));
        if (png) await drawTwoTonePng(canvas, png.data, 2);
        return Boolean(png);
    }

    // The screens of a run's report: its title (or best screen) and the
    // intros it passed, each {kind, seconds, rows}, a row of # and . a line.
    function screensOf(report) {
        const lines = report.split('\n'), screens = [];
        for (let at = 1; at + 64 < lines.length; at += 65) {
            const [kind, cycle] = lines[at].split(' ');
            if (!['title', 'screen', 'intro'].includes(kind)) break;
            screens.push({kind, seconds: (Number(cycle) / 16e6).toFixed(2), rows: lines.slice(at + 1, at + 65)});
        }
        return screens;
    }

    // A screen (its rows) as a PNG.
    async function screenPng(rows) {
        const blob = await twoTonePng(128, 64, (x, y) => rows[y][x] === '#');
        return new Uint8Array(await blob.arrayBuffer());
    }

    // A game opened: its title to edit, its candidates as covers to pick
    // from, a crop of its picture, and a way off the card.
    async function openGame(name) {
        for (const tile of grid.querySelectorAll('.card-game.open')) tile.classList.remove('open');
        const tile = tileOf(name);
        if (tile) tile.classList.add('open');
        const sameGame = opened === name && !editor.hidden;
        opened = name;
        editor.hidden = false;
        const line = made.lines.find(l => l.name === name);
        const choice = choiceSections(choices)[name.toUpperCase()] || {};
        editor.querySelector('.editor-name').textContent = `${line.title} (${name}.HEX)`;
        const titleInput = editor.querySelector('.game-title');
        if (!sameGame || document.activeElement !== titleInput) titleInput.value = choice.title || line.title;
        showTitle(titleInput.value);
        showCrop(name, choice);
        if (sameGame) return markChosen(choice);
        const box = editor.querySelector('.candidates');
        box.textContent = '';
        const source = await sourceOf(name);
        if (opened !== name) return;
        const candidates = [];
        if (source) {
            const folder = source.includes('/') ? source.slice(0, source.lastIndexOf('/') + 1) : '';
            for (const file of collection.files)
                if (PICTURE_FILE.test(file.name) && file.name.startsWith(folder) && !file.name.slice(folder.length).includes('/'))
                    candidates.push({value: file.name, label: baseName(file.name), file});
            // Its title screen (past a splash where it was pressed past one),
            // then the other screens its runs showed, by when: intros, the
            // screen before a press.
            const screens = reports.filter(r => r.path === source).sort((a, b) => b.skip - a.skip)
                .map(r => screensOf(new TextDecoder().decode(r.data))).filter(list => list.length);
            if (screens.length) candidates.push({value: 'title screen', label: 'its title screen', rows: screens[0][0].rows});
            const when = new Set(screens.length ? [screens[0][0].seconds] : []);
            for (const screen of screens.flat().sort((a, b) => a.seconds - b.seconds)) {
                if (when.has(screen.seconds)) continue;
                when.add(screen.seconds);
                candidates.push({value: `screen at ${screen.seconds} s`, rows: screen.rows,
                                 label: `${screen.kind === 'intro' ? 'an intro' : 'a screen'} at ${screen.seconds} s`});
            }
        }
        candidates.push({value: 'none', label: 'no cover'});
        for (const candidate of candidates) {
            const canvas = el('canvas', {width: 129, height: 129});
            drawSht(canvas, null, 2);
            const button = el('button', {type: 'button', class: 'candidate', 'data-cover': candidate.value,
                                         'aria-pressed': 'false'}, canvas, el('span', {text: candidate.label}));
            button.addEventListener('click', () => {
                const tileCanvas = tileOf(name) && tileOf(name).querySelector('canvas');
                if (tileCanvas) tileCanvas.getContext('2d').drawImage(canvas, 0, 0);
                choices = setChoice(choices, name, 'crop', null);
                change(name, 'cover', candidate.value);
                const now = choiceSections(choices)[name.toUpperCase()] || {};
                markChosen(now);
                showCrop(name, now);
            });
            box.append(button);
            if (candidate.file) {
                drawCover(canvas, candidate.value, candidate.file.data, 'candidate:' + candidate.value).then(drawn => {
                    if (drawn) return;
                    button.disabled = true;
                    button.lastChild.textContent += ' (not a picture the decoder reads)';
                });
            }
            else if (candidate.rows) screenPng(candidate.rows).then(png => drawCover(canvas, 'screen.png', png, 'candidate:' + candidate.value));
        }
        markChosen(choice);
    }

    function markChosen(choice) {
        for (const button of editor.querySelectorAll('.candidate'))
            button.setAttribute('aria-pressed', String(button.dataset.cover === choice.cover));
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
    function showCrop(name, choice) {
        const box = editor.querySelector('.crop-box');
        const file = collection.files.find(f => f.name === choice.cover);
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

    function setUpEditor() {
        const titleInput = editor.querySelector('.game-title');
        let titleTimer = 0;
        titleInput.addEventListener('input', () => {
            const name = opened;
            showTitle(titleInput.value);
            const tile = tileOf(name);
            if (tile) tile.querySelector('.tile-title').textContent = catalogueTitle(titleInput.value.trim()).shown;
            clearTimeout(titleTimer);
            if (!titleInput.value.trim()) return;
            titleTimer = setTimeout(() => change(name, 'title', titleInput.value.trim()), 300);
        });
        editor.querySelector('.close-editor').addEventListener('click', closeGame);
        editor.querySelector('.remove-game').addEventListener('click', () => {
            const name = opened;
            const tile = tileOf(name);
            if (tile) tile.closest('li').remove();
            closeGame();
            change(name, 'remove', 'yes');
        });
        editor.querySelector('.crop-clear').addEventListener('click', () => {
            change(opened, 'crop', null);
            showCrop(opened, choiceSections(choices)[opened.toUpperCase()] || {});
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
        const region = (a, b) => [Math.min(a[0], b[0]), Math.min(a[1], b[1]),
                                  Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1])];
        area.addEventListener('pointerdown', event => {
            from = at(event);
            area.setPointerCapture(event.pointerId);
            event.preventDefault();
        });
        area.addEventListener('pointermove', event => {
            if (!from) return;
            const [x, y, w, h] = region(from, at(event)), scale = img.clientWidth / img.naturalWidth;
            frame.hidden = false;
            Object.assign(frame.style, {left: x * scale + 'px', top: y * scale + 'px',
                                        width: w * scale + 'px', height: h * scale + 'px'});
        });
        area.addEventListener('pointerup', event => {
            if (!from) return;
            const [x, y, w, h] = region(from, at(event));
            from = null;
            if (w < 1 || h < 1) return;
            // The cropped cover on the card as soon as picfit has made it,
            // before the card is made again.
            const name = opened, path = img.dataset.path;
            const tile = tileOf(name), file = collection.files.find(f => f.name === path);
            if (tile && file)
                drawCover(tile.querySelector('canvas'), path, file.data, 'crop:' + name, ['--crop', `${x},${y},${w},${h}`]);
            change(name, 'crop', `${x},${y},${w},${h}`);
        });
    }

    setUpEditor();
    onSettingsChange(settings, build, 250);
    linkThresholdToDither(settings);
    acceptInput(form.querySelector('input[type=file]'), choose);
    acceptDrops(form, choose, refuseDrop);
}

setUpCard();
setUpCardBuild();

})();

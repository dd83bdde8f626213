// card.js: the Card tab. Building a card: a folder of games becomes a card
// (offered as card.zip, its games to play on the Games tab), shown as the
// device shows it; runs cardmake, then preview on the card it made. The
// card is a workbench, its parts a file each: the progress line
// (cardProgress.js), the grid (cardGrid.js), the opened game (cardGame.js),
// CARD.INI (cardIni.js) and what is kept of the games' runs (cardResult.js);
// this file runs the card and joins them.
// Viewing a card: a card's catalogue and picture files shown as the device
// shows them; runs preview.
'use strict';

(function () {

const {el, commandLine, baseName, stem, fileBytes, messageText, downloadLink, revokeUrlsIn, onSettingsChange,
       linkThresholdToDither, settingsArgs, run, engineReady, acceptDrops, acceptInput, tabs} = KivStudio;
const ini = KivCard.ini;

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

// Why each game's cover is what it is, from cardmake's lines: {NAME: what
// its line says}, and whether that is a choice CARD.INI gave.
function reasonsOf(text) {
    const why = {};
    for (const line of text.split('\n')) {
        const added = /^Added ".*" as ([^ ]+)\.HEX, (.*)$/.exec(line);
        if (added) why[added[1].toUpperCase()] = added[2];
    }
    return why;
}

function setUpCardBuild() {
    const form = document.forms.cardmake;
    const settings = form.querySelector('.settings');
    const result = form.querySelector('.result');
    const messages = result.querySelector('.messages');
    const log = result.querySelector('.card-log');
    const problems = result.querySelector('.card-problems');
    const previewMessages = result.querySelector('.preview-messages');
    const downloads = result.querySelector('.downloads');
    const pictures = result.querySelector('.preview-pictures');
    const catalogue = result.querySelector('.catalogue');
    const playGames = result.querySelector('.play-games');
    const workbench = result.querySelector('.workbench');
    const editor = workbench.querySelector('.game-editor');
    const progress = KivCard.progress(result.querySelector('.card-progress'));
    let collection = null, runs = 0, signature = '';
    // The card maker's choices (the card's CARD.INI), what the games' runs
    // gave so far (each run's result, kept for the collection: a change runs
    // no game again), and the card last made.
    let choices = null, made = null;
    const results = KivCard.results();
    // Whether the choices are the card maker's (a change made here, or a
    // card dropped with the collection): only then is the card made from
    // them; else it is made anew as cardmake makes it of the collection
    // alone, with the options as they are now.
    let chosen = false;
    // cardmake's own choice for each game, as it made the card of the
    // collection alone: {NAME: {cover, crop, why}}. A game whose choice in
    // CARD.INI is still that one keeps cardmake's reason; one the card
    // maker changed says so. And whether the grid has been brought into
    // view since the collection was chosen.
    let own = {}, shownOnce = false;

    const grid = KivCard.grid(workbench, {open: openGame, putBack});
    const game = KivCard.game(editor, {
        collection: () => collection, made: () => made, choices: () => choices, results, own: name => own[name.toUpperCase()],
        settings, tileOf: grid.tileOf, drawSht: grid.drawSht, about, change, close: closeGame, takeOff,
        choose(name, cover) {
            choices = ini.set(choices, name, 'crop', null);
            change(name, 'cover', cover);
        },
    });

    async function choose(entries) {
        // A card dropped with the collection (its folder, or card.zip)
        // brings its choices: its CARD.INI.
        choices = null;
        progress.step(`Reading the collection: ${entries.length} file${entries.length === 1 ? '' : 's'}`);
        result.hidden = false;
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
        results.clear();
        made = null;
        own = {};
        shownOnce = false;
        closeGame();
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
        showLog(message, true);
    }

    function clearShown() {
        revokeUrlsIn(result);
        downloads.textContent = '';
        pictures.textContent = '';
        playGames.textContent = '';
        previewMessages.textContent = '';
        catalogue.textContent = '';
        problems.textContent = '';
        progress.hide();
        result.querySelector('.catalogue-text').hidden = true;
        result.querySelector('.preview-command').hidden = true;
    }

    // cardmake's lines, folded under a summary; its problems (ERROR and
    // WARNING lines) listed above the fold, first.
    function showLog(text, failed) {
        showMessages(messages, text);
        const lines = text.split('\n');
        const found = lines.filter(line => /^(ERROR|WARNING)/.test(line));
        for (const line of found)
            problems.append(el('li', {class: /^ERROR/.test(line) ? 'error-line' : 'warning-line', text: line}));
        const listed = /list\.txt lists (\d+) games?$/m.exec(text);
        const summary = [listed ? `${listed[1]} game${listed[1] === '1' ? '' : 's'} on the card` : 'No card made',
                         `${found.length} problem${found.length === 1 ? '' : 's'}`];
        const doubtful = /^(\d+) covers? in doubt/m.exec(text);
        if (doubtful) summary.push(`${doubtful[1]} in doubt`);
        log.querySelector('summary').textContent = summary.join(', ') + ': cardmake\'s lines';
        log.open = Boolean(failed);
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
        const games = collection.files.filter(file => /\.hex$/i.test(file.name)).length;
        for (let round = 1; ; ++round) {
            progress.step(round === 1 && !results.count()
                ? `Reading the collection: ${games} game${games === 1 ? '' : 's'}, ${collection.files.length} files`
                : 'Making the covers and the card (cardmake)');
            const made = await run(Object.assign({}, job, {files: [...collection.files, ...choiceFiles, ...results.files()]}));
            const wanted = made.files.find(file => file.name === '.title-runs/wanted');
            if (made.cancelled || !wanted || round === cardmakeRounds || superseded()) return made;
            // "@FILE": the screens to press past are in that file of cardmake's.
            const runs = new TextDecoder().decode(wanted.data).split('\n').filter(line => line.includes('\t'))
                .map(line => line.split('\t')).map(([name, path, ...skip]) => ({name, path, skip,
                    files: made.files.filter(file => skip.includes('@' + file.name))}));
            await runGames(runs, superseded);
            if (superseded()) return {cancelled: true};
        }
    }

    // Each game's run in a worker of its own, a few at once; its result is
    // kept in `results`, the progress line counting them.
    async function runGames(games, superseded) {
        const engine = await engineReady();
        const pass = games.some(game => game.skip.length) ? 'Pressing past a splash' : 'Running the games for their title screens';
        let next = 0, done = 0;
        progress.count(pass, 0, games.length);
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
                results.add(game, report);
                if (superseded()) return;
                progress.count(pass, ++done, games.length);
                progress.newest(grid.showRun(game.path, report));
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
            showLog('No games here: choose or drop a folder that holds .hex files.', true);
            return;
        }
        result.classList.add('busy');
        result.querySelector('.card-command code').textContent = commandLine('cardmake', args);
        if (!made) grid.clear();
        const cardmade = await makeCard(args, () => runNumber !== runs);
        if (stale(cardmade)) return;
        clearShown();
        const said = messageText(cardmade);
        // A card is offered only once cardmake has made it (it ends with
        // list.txt), not after a failure part of the way.
        if (cardmade.code !== 0 && cardmade.code !== 1) {
            showLog(said, true);
            result.classList.remove('busy');
            return;
        }
        const prefix = collection.card + '/';
        const card = cardmade.files.filter(file => file.name.startsWith(prefix))
            .map(file => ({name: file.name.slice(prefix.length), data: file.data}));
        // The CARD.INI it was given, where cardmake had nothing to change in it.
        if (chosen && choices !== null && !card.some(file => file.name === 'CARD.INI'))
            card.push({name: 'CARD.INI', data: new TextEncoder().encode(choices)});
        card.sort((a, b) => byteOrder(a.name, b.name));
        const list = card.find(file => file.name === 'list.txt');
        if (!list) {
            showLog(said, true);
            result.classList.remove('busy');
            return;
        }
        showLog(said, false);
        const cardIni = card.find(file => file.name === 'CARD.INI');
        if (cardIni) {
            choices = new TextDecoder().decode(cardIni.data);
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
                why: reasonsOf(said)};
        // The card made of the collection alone: cardmake's own choices.
        if (!chosen) {
            own = {};
            for (const {name} of made.lines) {
                const section = sectionsNow()[name.toUpperCase()] || {};
                own[name.toUpperCase()] = {cover: section.cover, crop: section.crop, why: made.why[name.toUpperCase()] || ''};
            }
        }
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
            pictures.append(el('a', {href: link.href, target: '_blank', class: 'preview-link', title: 'the card as the device shows it'},
                               el('img', {src: link.href, alt: 'the card as the device shows it: ' + baseName(page.name),
                                          class: 'preview-picture'})));
        }
    }

    // CARD.INI's sections, read once for each text of it.
    let readText = null, readSections = {};
    function sectionsNow() {
        if (choices !== readText) {
            readText = choices;
            readSections = ini.sections(choices);
        }
        return readSections;
    }

    // Why a game's cover is what it is, and cardmake's doubt of it: its
    // reason as cardmake gave it when it chose, or the card maker's choice.
    function about(name) {
        const key = name.toUpperCase();
        const section = sectionsNow()[key] || {};
        const mine = own[key];
        let why = (made.why[key] || '').replace(/ \(CARD\.INI\)$/, '');
        if (mine && section.cover === mine.cover && section.crop === mine.crop) why = mine.why;
        else if (mine) why = 'your choice: ' + why;
        return {why, doubt: section.doubt || ''};
    }

    // The workbench: the card's games in its order, each its cover and
    // title as the device shows them, with why its cover is what it is;
    // then those taken off. Once the card is first made it is what is in view.
    function showWorkbench() {
        grid.show(made.lines.map(({name, title}) => Object.assign({name, title, sht: made.files[name + '.sht']}, about(name))),
                  Object.entries(sectionsNow()).filter(([, section]) => section.remove === 'yes')
                      .map(([name, section]) => ({name, title: section.title || name})),
                  collection.files.filter(file => !/\.(hex|ini)$/i.test(file.name)).map(file => file.name));
        const opened = game.opened();
        if (opened && made.lines.some(line => line.name === opened)) openGame(opened);
        else closeGame();
        if (!shownOnce) {
            shownOnce = true;
            workbench.scrollIntoView({block: 'start'});
        }
    }

    function closeGame() {
        game.close();
        grid.mark(null);
    }

    // A game opened over the grid, on the side away from its tile, which
    // stays in view beside it.
    function openGame(name) {
        const tile = grid.mark(name);
        if (tile) {
            tile.scrollIntoView({block: 'nearest'});
            const box = tile.getBoundingClientRect();
            editor.classList.toggle('left', box.left + box.width / 2 > window.innerWidth / 2);
        }
        game.open(name);
    }

    // A change of the card maker's: into CARD.INI, then the card made
    // again from it.
    function change(name, key, value) {
        choices = ini.set(choices, name, key, value);
        chosen = true;
        build();
    }

    function takeOff(name) {
        const tile = grid.tileOf(name);
        const next = grid.step(name, 1) || grid.step(name, -1);
        if (tile) tile.closest('li').remove();
        change(name, 'remove', 'yes');
        if (next) openGame(next); else closeGame();
    }

    // A game taken off, put back: its section goes, and cardmake chooses
    // for it again.
    function putBack(name) {
        choices = ini.remove(choices, name);
        chosen = true;
        build();
    }

    // The keyboard on the workbench: the arrows to the next game (a row is
    // the grid's columns), a number to pick that candidate, Esc to close,
    // n to the next doubtful game.
    workbench.addEventListener('keydown', event => {
        if (event.altKey || event.ctrlKey || event.metaKey) return;
        const typing = event.target.matches('input[type=text], input[type=search], textarea');
        if (event.key === 'Escape' && game.opened()) {
            closeGame();
            event.preventDefault();
            return;
        }
        if (typing || !made) return;
        const from = game.opened() || (event.target.closest('.card-game') || {dataset: {}}).dataset.name || null;
        const steps = {ArrowRight: 1, ArrowLeft: -1, ArrowDown: grid.columns(), ArrowUp: -grid.columns()};
        let to = null;
        if (event.key in steps) to = grid.step(from, steps[event.key]);
        else if (event.key === 'n') to = grid.nextDoubtful(from);
        else if (/^[1-9]$/.test(event.key) && game.opened()) {
            game.pick(Number(event.key));
            event.preventDefault();
            return;
        } else return;
        event.preventDefault();
        if (!to) return;
        openGame(to);
        const tile = grid.tileOf(to);
        if (tile) tile.focus({preventScroll: true});
    });

    onSettingsChange(settings, build, 250);
    linkThresholdToDither(settings);
    acceptInput(form.querySelector('input[type=file]'), choose);
    acceptDrops(form, choose, refuseDrop);
}

setUpCard();
setUpCardBuild();

})();

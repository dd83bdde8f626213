// card.js: the Card tab. Building a card: a folder of games becomes a card
// (offered as card.zip, its games to play on the Games tab), shown as the
// device shows it; runs cardmake, then preview on the card it made. Viewing
// a card: a card's catalogue and picture files shown as the device shows
// them; runs preview.
'use strict';

(function () {

const {el, commandLine, baseName, stem, fileBytes, messageText, downloadLink, revokeUrlsIn, onSettingsChange,
       settingsArgs, linkThresholdToDither, run, engineReady, acceptDrops, acceptInput, tabs} = KivStudio;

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

    // A game is code from a stranger: cardmake runs those it needs title
    // screens of as the page asks, each in a worker of its own, so that a
    // game that brings its run down fails alone. A run of cardmake lists
    // the runs it lacks (.title-runs/wanted: a line each, a name, the .hex
    // file's path and the codes of any screens to press past, parted by
    // tabs); each is run with cardmake's worker option, its report put in
    // .title-runs under its name (or one that says why there is none); then
    // cardmake runs again with them. Games that stop at a splash another
    // two show are wanted again, pressing past it: a third run at most.
    const titleRunSeconds = 60;
    const cardmakeRounds = 3;

    async function makeCard(args, superseded) {
        const job = {program: 'cardmake', args, files: collection.files, key: 'card-build',
                     folders: [collection.card, ...collection.folders, '.title-runs']};
        const reports = [];
        for (let round = 1; ; ++round) {
            const made = await run(Object.assign({}, job, {files: [...collection.files, ...reports]}));
            const wanted = made.files.find(file => file.name === '.title-runs/wanted');
            if (made.cancelled || !wanted || round === cardmakeRounds || superseded()) return made;
            const games = new TextDecoder().decode(wanted.data).split('\n').filter(line => line.includes('\t'))
                .map(line => line.split('\t')).map(([name, path, ...skip]) => ({name, path, skip}));
            await runGames(games, reports, superseded);
            if (superseded()) return {cancelled: true};
        }
    }

    // Each game's run in a worker of its own, a few at once; its report goes
    // into `reports`.
    async function runGames(games, reports, superseded) {
        const engine = await engineReady();
        let next = 0;
        async function runNext() {
            while (next < games.length && !superseded()) {
                const game = games[next++];
                const hex = collection.files.find(file => file.name === game.path);
                const alone = await engine.runAlone({program: 'cardmake',
                                                     args: ['--title-run-worker', game.path, ...game.skip],
                                                     files: hex ? [hex] : []}, titleRunSeconds);
                let report = alone.stdout;
                if (alone.code !== 0 || !report.startsWith('kivtools title run 1\n')) {
                    report = 'kivtools title run 1\nnone ' + (alone.timedOut
                        ? `its game's run took more than ${titleRunSeconds} s and was stopped`
                        : 'its game\'s run failed') + '\n';
                }
                reports.push({name: '.title-runs/' + game.name, data: new TextEncoder().encode(report)});
            }
        }
        const atOnce = Math.max(1, Math.min(games.length, navigator.hardwareConcurrency || 2, 4));
        await Promise.all(Array.from({length: atOnce}, runNext));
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
        const made = await makeCard(args, () => runNumber !== runs);
        if (stale(made)) return;
        clearShown();
        showMessages(messages, messageText(made));
        // A card is offered only once cardmake has made it (it ends with
        // list.txt), not after a failure part of the way.
        if (made.code !== 0 && made.code !== 1) { result.classList.remove('busy'); return; }
        const prefix = collection.card + '/';
        const card = made.files.filter(file => file.name.startsWith(prefix))
            .map(file => ({name: file.name.slice(prefix.length), data: file.data}))
            .sort((a, b) => byteOrder(a.name, b.name));
        const list = card.find(file => file.name === 'list.txt');
        if (!list) { result.classList.remove('busy'); return; }
        const entries = {};
        for (const file of card) entries[file.name] = file.data;
        const zip = fflate.zipSync(entries, {level: 0});
        const games = card.filter(file => /\.hex$/i.test(file.name)).length;
        downloads.append(downloadLink('card.zip', zip,
                                      `The card as a zip (card.zip: ${games} game${games === 1 ? '' : 's'})`));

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
    linkThresholdToDither(settings);
    acceptInput(form.querySelector('input[type=file]'), choose);
    acceptDrops(form, choose, refuseDrop);
}

setUpCard();
setUpCardBuild();

})();

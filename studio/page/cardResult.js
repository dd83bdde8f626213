// cardResult.js: what the Card tab keeps of the games' runs, as cardmake
// keeps it: each run's result (its title, or the best screen there was, and
// the intros before it; or why there is none), its screens a bit a pixel,
// one screen shown by several games held once. The report a run's worker
// wrote is read into that and let go; cardmake is handed the report again,
// written from the result, each time it runs. Of a game's runs: the screen
// its title comes from and its strip, the screens a card maker may choose
// from, as cardmake's cover=screen at S s takes them.
'use strict';

var KivCard = KivCard || {};

KivCard.results = function () {
    const HEADING = 'kivtools title run 1\n';
    const WIDTH = 128, HEIGHT = 64, BYTES = WIDTH * HEIGHT / 8;
    const CLOCK_HZ = 16e6;
    // The most screens a game's strip holds, in order of time.
    const STRIP_SCREENS = 16;
    // The runs kept: {name, path, skip, result, ownTitle}, in the order they ended.
    let runs = [];
    // The screens held, by a digest of their bytes.
    let held = new Map();

    function digest(bytes) {
        let hash = 0x811c9dc5;  // FNV-1a
        for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 0x01000193);
        return hash >>> 0;
    }

    function sameBytes(a, b) {
        for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
        return true;
    }

    // The one copy of a screen's bytes, held for every run that shows it.
    function hold(bytes) {
        const key = digest(bytes);
        const same = held.get(key) || [];
        const found = same.find(one => sameBytes(one, bytes));
        if (found) return found;
        same.push(bytes);
        held.set(key, same);
        return bytes;
    }

    // A screen's 64 rows of # and ., the first pixel a byte's high bit; null
    // for rows that are not a screen.
    function packRows(rows) {
        if (rows.length !== HEIGHT) return null;
        const bytes = new Uint8Array(BYTES);
        for (let y = 0; y < HEIGHT; ++y) {
            const row = rows[y];
            if (row.length !== WIDTH || !/^[#.]*$/.test(row)) return null;
            for (let x = 0; x < WIDTH; ++x) if (row[x] === '#') bytes[(y * WIDTH + x) >> 3] |= 0x80 >> (x & 7);
        }
        return bytes;
    }

    // Whether pixel (x, y) of a screen held is lit.
    const lit = (screen, x, y) => (screen[(y * WIDTH + x) >> 3] >> (7 - (x & 7))) & 1;

    // A screen as cardmake's codes give it: two hexadecimal digits a byte.
    const codeOf = screen => Array.from(screen, byte => byte.toString(16).padStart(2, '0')).join('');

    // A run's report read: {why} where it showed nothing, else {title (a
    // title found, else the best screen), screen: {cycle, screen}, intros}.
    // A report that is not one is a failed run.
    function read(report) {
        const failed = {why: 'its game\'s run failed'};
        if (!report.startsWith(HEADING)) return failed;
        const lines = report.slice(HEADING.length).split('\n');
        if (lines.pop() !== '') return failed;
        if (lines[0].startsWith('none ')) return lines.length === 1 && lines[0].length > 5 ? {why: lines[0].slice(5)} : failed;
        const shown = [];
        for (let at = 0; at < lines.length; at += HEIGHT + 1) {
            const [kind, cycle, more] = lines[at].split(' ');
            const first = at === 0;
            if (more !== undefined || !/^[0-9]+$/.test(cycle || '') ||
                (first ? kind !== 'title' && kind !== 'screen' : kind !== 'intro')) return failed;
            const screen = packRows(lines.slice(at + 1, at + 1 + HEIGHT));
            if (!screen) return failed;
            shown.push({kind, cycle, screen: hold(screen)});
        }
        const [screen, ...intros] = shown;
        return {title: screen.kind === 'title', screen: {cycle: screen.cycle, screen: screen.screen},
                intros: intros.map(({cycle, screen}) => ({cycle, screen}))};
    }

    // A byte's eight pixels as a report's row writes them.
    const PIXELS = Array.from({length: 256}, (_, byte) =>
        Array.from({length: 8}, (_, bit) => (byte >> (7 - bit)) & 1 ? '#' : '.').join(''));

    // The report again, as the worker wrote it.
    function reportOf(result) {
        if (!('screen' in result)) return HEADING + 'none ' + result.why + '\n';
        const block = (kind, {cycle, screen}) => {
            const rows = [kind + ' ' + cycle];
            for (let y = 0; y < HEIGHT; ++y) {
                let row = '';
                for (let x = 0; x < WIDTH / 8; ++x) row += PIXELS[screen[y * WIDTH / 8 + x]];
                rows.push(row);
            }
            return rows.join('\n') + '\n';
        };
        return HEADING + block(result.title ? 'title' : 'screen', result.screen) +
            result.intros.map(intro => block('intro', intro)).join('');
    }

    // The codes of the screens a run was pressed past (`skip`: the codes
    // themselves, or "@FILE" and `files` holding them), read once a file.
    const skipCodesOf = new WeakMap();
    function pressedPast(skip, files) {
        const codes = new Set(skip.filter(code => !code.startsWith('@')));
        for (const file of files) {
            if (!skipCodesOf.has(file.data))
                skipCodesOf.set(file.data, new Set(new TextDecoder().decode(file.data).split('\n').filter(Boolean)));
            for (const code of skipCodesOf.get(file.data)) codes.add(code);
        }
        return codes;
    }

    // A run ended: its report (as the worker wrote it), kept as its result.
    // `game` is the run cardmake wanted: {name, path, skip, files}.
    function add(game, report) {
        const result = read(report);
        // Pressed past the shared screens, it led to a title of the game's
        // own (one that is none of them): the game's title comes from there.
        let ownTitle = false;
        if (game.skip.length && result.title) ownTitle = !pressedPast(game.skip, game.files).has(codeOf(result.screen.screen));
        runs.push({name: game.name, path: game.path, skip: game.skip.length, result, ownTitle});
    }

    // The reports for cardmake, each under its name in .title-runs.
    function files() {
        return runs.map(run => ({name: '.title-runs/' + run.name, data: new TextEncoder().encode(reportOf(run.result))}));
    }

    function clear() {
        runs = [];
        held = new Map();
    }

    // What a game's runs gave: its first run, the run pressed past the
    // screens it shared (or null), and whether that led to a title of its own.
    function gameOf(path) {
        let first = null, pressed = null;
        for (const run of runs) {
            if (run.path !== path) continue;
            if (run.skip) pressed = run; else first = run;
        }
        return first && {first: first.result, pressed: pressed && pressed.result, ownTitle: Boolean(pressed && pressed.ownTitle)};
    }

    const seconds = cycle => Number(cycle) / CLOCK_HZ;

    // The screen a game's title comes from ({cycle, screen}, and whether it
    // is a title), or null where its runs showed none: past the shared
    // screen where that led to a title of its own, else its first run's.
    function titleOf(path) {
        const game = gameOf(path);
        const run = game && (game.ownTitle ? game.pressed : game.first);
        return run && 'screen' in run ? Object.assign({title: run.title}, run.screen) : null;
    }

    // A game's strip: its distinct screens (the intros, the shared screens
    // pressed past, the titles) by when each was first shown, at most 16,
    // each {kind, cycle, seconds: its time as cover=screen at S s gives it,
    // screen}. Only the screens cardmake takes for that time are in it: of
    // the screens its runs showed within a two-hundredth of a second, the
    // nearest.
    function stripOf(path) {
        const game = gameOf(path);
        if (!game) return [];
        const shown = [];
        for (const run of [game.first, game.pressed])
            if (run && 'screen' in run)
                shown.push(Object.assign({kind: run.title ? 'title' : 'screen'}, run.screen),
                           ...run.intros.map(intro => Object.assign({kind: 'intro'}, intro)));
        const nearest = at => {
            let found = null;
            for (const one of shown)
                if (Math.abs(seconds(one.cycle) - at) <= 0.0051 &&
                    (!found || Math.abs(seconds(one.cycle) - at) < Math.abs(seconds(found.cycle) - at))) found = one;
            return found;
        };
        // Both runs start alike: the one pressed past a screen shows what
        // the first showed up to it.
        const strip = [];
        for (const one of shown.slice().sort((a, b) => seconds(a.cycle) - seconds(b.cycle))) {
            if (strip.length === STRIP_SCREENS) break;
            if (strip.some(kept => kept.screen === one.screen)) continue;
            const at = seconds(one.cycle).toFixed(2);
            if (strip.some(kept => kept.seconds === at) || nearest(Number(at)).screen !== one.screen) continue;
            strip.push(Object.assign({seconds: at}, one));
        }
        return strip;
    }

    return {add, files, clear, titleOf, stripOf, lit, count: () => runs.length};
};

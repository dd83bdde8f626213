// cardGrid.js: the Card tab's grid, the card's games as the device lists
// them: each its cover and title, the reason for its cover on one line (all
// of it on hover), a mark on the covers cardmake is in doubt of; a filter
// that shows only those, a search by title, and the games taken off listed
// under it, each to put back. While the games run, their screens fill it.
'use strict';

var KivCard = KivCard || {};

KivCard.grid = function (workbench, {open, putBack}) {
    const {el, drawPixels, pageBit, baseName} = KivStudio;
    const grid = workbench.querySelector('.card-grid');
    const onlyDoubtful = workbench.querySelector('.only-doubtful');
    const search = workbench.querySelector('.grid-search');
    const takenOff = workbench.querySelector('.taken-off');
    const counts = workbench.querySelector('.grid-counts');

    // A picture file's 512 page bytes drawn as the display shows them.
    function drawSht(canvas, sht, zoom) {
        drawPixels(canvas, 64, 64, zoom, (x, y) => sht && sht.length === 512 ? pageBit(sht, 64, x, y) : 0);
    }

    function tiles() {
        return Array.from(grid.querySelectorAll('.card-game'));
    }

    // The tiles shown (the filter and the search applied), in the card's order.
    function shown() {
        return tiles().filter(tile => !tile.closest('li').hidden);
    }

    function tileOf(name) {
        return grid.querySelector(`.card-game[data-name="${CSS.escape(name)}"]`);
    }

    function applyFilter() {
        const words = search.value.trim().toLowerCase();
        let doubtful = 0, visible = 0;
        for (const tile of tiles()) {
            const item = tile.closest('li');
            const isDoubtful = item.classList.contains('doubtful');
            doubtful += isDoubtful;
            item.hidden = (onlyDoubtful.checked && !isDoubtful) ||
                          (words !== '' && !tile.dataset.title.toLowerCase().includes(words));
            visible += !item.hidden;
        }
        const all = tiles().length;
        onlyDoubtful.closest('label').querySelector('.doubtful-count').textContent = `(${doubtful})`;
        counts.textContent = visible === all ? `${all} game${all === 1 ? '' : 's'}` : `${visible} of ${all} games shown`;
    }
    onlyDoubtful.addEventListener('change', applyFilter);
    search.addEventListener('input', applyFilter);

    // What a game's run showed, from its report: its title, else the screen
    // it ended on, else why there is none.
    function runSaid(report) {
        const first = report.split('\n')[1] || '';
        const [kind, cycle] = first.split(' ');
        const seconds = (Number(cycle) / 16e6).toFixed(2);
        if (kind === 'title') return `ran: a title at ${seconds} s`;
        if (kind === 'screen') return `ran: no title, its screen at ${seconds} s`;
        return 'ran: ' + first.replace(/^none /, '');
    }

    // A game's screen as its run ends, in the order they end, until the
    // covers are made (the newest is also on the progress line: a tile put
    // first would move every other, and draw the grid again, at each run).
    // What its run showed is returned.
    // The tiles wait a moment to go in together: a grid laid out and drawn
    // again at each run's end takes the time the runs need.
    let waiting = [], flushing = 0;
    function flush() {
        flushing = 0;
        workbench.hidden = false;
        if (grid.querySelector('.card-game')) grid.textContent = '';
        grid.append(...waiting);
        waiting = [];
    }
    function showRun(path, report) {
        const rows = report.split('\n').slice(2, 66);
        const canvas = el('canvas', {class: 'run-screen'});
        drawPixels(canvas, 128, 64, 1, (x, y) => rows.length === 64 && rows[y][x] === '#' ? 1 : 0);
        const folder = path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : path;
        const said = runSaid(report);
        waiting.push(el('li', {class: 'card-run', title: `${baseName(folder)}: ${said}`}, canvas,
                        el('span', {class: 'tile-title', text: baseName(folder)}), el('span', {class: 'tile-why', text: said})));
        if (!flushing) flushing = setTimeout(flush, 400);
        return {name: baseName(folder), said, rows};
    }

    function clear() {
        clearTimeout(flushing);
        flushing = 0;
        waiting = [];
        grid.textContent = '';
        takenOff.hidden = true;
    }

    // A reason as short as a tile's line: what the cover is from, without
    // "cover from" and the device, the collection's pictures by their names.
    function shortReason(why, pictures) {
        let short = why.replace(/^(your choice: )?cover from /, '$1').replace(/ on the simulated device/g, '');
        for (const path of pictures) if (short.includes(path)) short = short.split(path).join(baseName(path));
        return short;
    }

    // The card: `games` in its order, each {name, title, sht, why, doubt};
    // `removed`, those taken off, each {name, title}; `pictures`, the paths
    // of the collection's pictures.
    function show(games, removed, pictures) {
        clearTimeout(flushing);
        flushing = 0;
        waiting = [];
        workbench.hidden = false;
        grid.textContent = '';
        for (const game of games) {
            const canvas = el('canvas', {class: 'tile-cover'});
            drawSht(canvas, game.sht, 1);
            const button = el('button', {type: 'button', class: 'card-game', 'data-name': game.name, 'data-title': game.title,
                                         title: [game.title, game.why, game.doubt && 'in doubt: ' + game.doubt]
                                             .filter(Boolean).join('\n')},
                              canvas, el('span', {class: 'tile-title', text: game.title}),
                              el('span', {class: 'tile-why', text: shortReason(game.why, pictures)}));
            if (game.doubt) {
                button.dataset.doubt = game.doubt;
                button.append(el('span', {class: 'tile-doubt', 'aria-label': 'in doubt: ' + game.doubt, text: '?'}));
            }
            button.addEventListener('click', () => open(game.name));
            grid.append(el('li', {class: game.doubt ? 'doubtful' : null}, button));
        }
        const list = takenOff.querySelector('ul');
        list.textContent = '';
        for (const game of removed) {
            const back = el('button', {type: 'button', class: 'put-back', 'data-name': game.name, text: 'Put it back'});
            back.addEventListener('click', () => putBack(game.name));
            list.append(el('li', {}, el('span', {class: 'taken-title', text: `${game.title} (${game.name}.HEX)`}), ' ', back));
        }
        takenOff.hidden = removed.length === 0;
        applyFilter();
    }

    function mark(name) {
        for (const tile of grid.querySelectorAll('.card-game.open')) tile.classList.remove('open');
        const tile = name && tileOf(name);
        if (tile) tile.classList.add('open');
        return tile;
    }

    // The game `step` tiles on from `name` among those shown: a row is as
    // many as the grid's columns. Null past either end.
    function step(name, by) {
        const list = shown();
        const at = list.findIndex(tile => tile.dataset.name === name);
        const next = list[at < 0 ? 0 : at + by];
        return next ? next.dataset.name : null;
    }

    function columns() {
        return getComputedStyle(grid).gridTemplateColumns.split(' ').filter(Boolean).length || 1;
    }

    // The next doubtful game after `name` among those shown, from the top
    // again past the last.
    function nextDoubtful(name) {
        const list = shown();
        const at = list.findIndex(tile => tile.dataset.name === name);
        for (let i = 1; i <= list.length; ++i) {
            const tile = list[(at + i) % list.length];
            if (tile.dataset.doubt) return tile.dataset.name;
        }
        return null;
    }

    return {showRun, clear, show, tileOf, mark, step, columns, nextDoubtful, drawSht};
};

// cardProgress.js: the Card tab's progress line, which says what runs from
// the first instant: a step of its own ("Reading the collection"), or a pass
// over the games with its count ("pressing past a splash: 3 of 18 games"),
// and the newest game's screen as its run ends.
'use strict';

var KivCard = KivCard || {};

KivCard.progress = function (box) {
    const bar = box.querySelector('progress'), text = box.querySelector('.progress-text');
    const newest = box.querySelector('.progress-newest');
    return {
        // A step whose length is not known: the bar runs without a count.
        step(what) {
            box.hidden = false;
            newest.hidden = true;
            bar.removeAttribute('value');
            text.textContent = what;
        },
        // The newest run's screen (rows of # and .), its game and what it showed.
        newest({name, said, rows}) {
            const canvas = newest.querySelector('canvas');
            KivStudio.drawPixels(canvas, 128, 64, 1, (x, y) => rows.length === 64 && rows[y][x] === '#' ? 1 : 0);
            newest.querySelector('.newest-text').textContent = `${name}: ${said}`;
            newest.hidden = false;
        },
        count(pass, done, total) {
            box.hidden = false;
            bar.max = Math.max(total, 1);
            bar.value = done;
            text.textContent = `${pass}: ${done} of ${total} game${total === 1 ? '' : 's'}`;
        },
        hide() {
            box.hidden = true;
        },
    };
};

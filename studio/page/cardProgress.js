// cardProgress.js: the Card tab's progress line, which says what runs from
// the first instant: a step of its own ("Reading the collection"), or a pass
// over the games with its count ("pressing past a splash: 3 of 18 games").
'use strict';

var KivCard = KivCard || {};

KivCard.progress = function (box) {
    const bar = box.querySelector('progress'), text = box.querySelector('.progress-text');
    return {
        // A step whose length is not known: the bar runs without a count.
        step(what) {
            box.hidden = false;
            bar.removeAttribute('value');
            text.textContent = what;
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

// cardIni.js: the Card tab's CARD.INI, the card maker's choices as cardmake
// reads and writes them: read into sections, a key of a game's set or
// removed, a game's section taken out, and a title as the catalogue cuts it.
'use strict';

var KivCard = KivCard || {};

KivCard.ini = (function () {

// Its sections by name, each {key: value}.
function sections(text) {
    const found = {};
    let section = null;
    for (const raw of (text || '').split(/\r?\n/)) {
        const line = raw.trim();
        if (!line || line[0] === ';' || line[0] === '#') continue;
        if (line[0] === '[' && line.endsWith(']')) {
            section = found[line.slice(1, -1).trim().toUpperCase()] = {};
        } else if (section && line.includes('=')) {
            const at = line.indexOf('=');
            section[line.slice(0, at).trim().toLowerCase()] = line.slice(at + 1).trim();
        }
    }
    return found;
}

function lines(text) {
    const all = (text || '').split('\r\n');
    if (all[all.length - 1] === '') all.pop();
    return all;
}

// Where a game's section starts and ends in `all` (its [NAME] line, the
// line past its last); start -1 for none.
function sectionAt(all, name) {
    const start = all.findIndex(line => line.trim().toUpperCase() === '[' + name + ']');
    let end = start + 1;
    if (start >= 0) while (end < all.length && !all[end].trim().startsWith('[')) ++end;
    return {start, end};
}

// `text` with the key of a game's section set to `value` (removed for
// null), the section added if it has none; the rest as it was.
function set(text, name, key, value) {
    const all = lines(text);
    let {start, end} = sectionAt(all, name);
    if (start < 0) {
        all.push('', '[' + name + ']');
        start = all.length - 1;
        end = all.length;
    }
    const at = all.slice(start + 1, end).findIndex(line => line.includes('=') &&
                                                   line.slice(0, line.indexOf('=')).trim().toLowerCase() === key);
    if (at >= 0) {
        if (value === null) all.splice(start + 1 + at, 1);
        else all[start + 1 + at] = key + '=' + value;
    } else if (value !== null) {
        let last = end;
        while (last > start + 1 && all[last - 1].trim() === '') --last;
        all.splice(last, 0, key + '=' + value);
    }
    return all.join('\r\n') + '\r\n';
}

// `text` without a game's section (and the blank line before it): the game
// is cardmake's to choose for again.
function remove(text, name) {
    const all = lines(text);
    let {start, end} = sectionAt(all, name);
    if (start < 0) return text;
    if (start > 0 && all[start - 1].trim() === '') --start;
    all.splice(start, end - start);
    return all.join('\r\n') + '\r\n';
}

// A title as the catalogue holds it: 31 bytes of its UTF-8, cut at the
// start of a character.
function catalogueTitle(title) {
    const bytes = new TextEncoder().encode(title);
    let end = Math.min(bytes.length, 31);
    while (end > 0 && end < bytes.length && (bytes[end] & 0xc0) === 0x80) --end;
    return {shown: new TextDecoder().decode(bytes.slice(0, end)), bytes: bytes.length};
}

return {sections, set, remove, catalogueTitle};

})();

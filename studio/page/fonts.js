// fonts.js: the Fonts tab. A font becomes the strip glyphgen reads, drawn as
// the display shows it, then the device's font header, then a picture of the
// font on the device. Runs fontstrip, then glyphgen on its strip, then
// preview on the header.
'use strict';

(function () {

const {el, commandLine, fileBytes, messageText, downloadLink, revokeUrlsIn, onSettingsChange, settingsArgs,
       drawTwoTonePng, clearCanvas, run, acceptDrops, acceptInput} = KivStudio;

const STRIP_ZOOM = 3;

function setUpFonts() {
    const form = document.forms.fontstrip;
    const shared = form.querySelector('.settings.shared');
    const result = form.querySelector('.result');
    let font = null, runs = 0, signature = '';

    function setFont(entries) {
        font = entries[0].file;
        signature = '';
        make();
    }

    // fontstrip writes font.png; glyphgen cuts it into kivfont.h; preview
    // shows that header as the device does.
    async function make() {
        if (!font) return;
        const stripArgs = [...settingsArgs(shared), font.name];
        if (JSON.stringify(stripArgs) === signature) return;
        signature = JSON.stringify(stripArgs);
        const runNumber = ++runs;
        const stale = result => result.cancelled || runNumber !== runs;
        result.hidden = false;
        result.classList.add('busy');
        result.querySelector('.font-name').textContent = font.name;
        const commands = result.querySelector('.commands');
        commands.textContent = '';
        for (const line of [commandLine('fontstrip', stripArgs), 'glyphgen', 'preview kivfont.h'])
            commands.append(el('p', {class: 'command'}, el('code', {text: line})));
        const messages = result.querySelector('.messages');
        const downloads = result.querySelector('.downloads');
        revokeUrlsIn(result);
        downloads.textContent = '';
        const picture = result.querySelector('.preview-picture');
        picture.removeAttribute('src');
        clearCanvas(result.querySelector('canvas.strip'));

        const strip = await run({program: 'fontstrip', args: stripArgs, key: 'font',
                                 files: [{name: font.name, data: await fileBytes(font)}]});
        if (stale(strip)) return;
        messages.textContent = messageText(strip);
        const stripPng = strip.files.find(file => file.name === 'font.png');
        result.classList.toggle('failed', strip.code !== 0 || !stripPng);
        if (strip.code !== 0 || !stripPng) { result.classList.remove('busy'); return; }
        downloads.append(downloadLink('font.png', stripPng.data), ' ');
        await drawTwoTonePng(result.querySelector('canvas.strip'), stripPng.data, STRIP_ZOOM);

        const glyphs = await run({program: 'glyphgen', args: [], key: 'font-glyphs',
                                  files: [{name: 'font.png', data: stripPng.data}]});
        if (stale(glyphs)) return;
        appendMessages(messages, glyphs);
        const header = glyphs.files.find(file => file.name === 'kivfont.h');
        if (glyphs.code !== 0 || !header) { result.classList.add('failed'); result.classList.remove('busy'); return; }
        downloads.append(downloadLink('kivfont.h', header.data), ' ');

        const shown = await run({program: 'preview', args: ['kivfont.h'], key: 'font-preview',
                                 files: [{name: 'kivfont.h', data: header.data}]});
        if (stale(shown)) return;
        result.classList.remove('busy');
        appendMessages(messages, shown);
        const previewPng = shown.files.find(file => file.name === 'preview.png');
        if (previewPng) {
            const link = downloadLink('preview.png', previewPng.data);
            downloads.append(link);
            picture.src = link.href;
        }
    }

    function appendMessages(box, result) {
        const text = messageText(result);
        if (text) box.textContent += (box.textContent ? '\n' : '') + text;
    }

    onSettingsChange(shared, make, 250);
    acceptInput(form.querySelector('input[type=file]'), setFont);
    acceptDrops(form, setFont);
}

setUpFonts();

})();

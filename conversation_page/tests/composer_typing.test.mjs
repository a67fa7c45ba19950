import assert from 'node:assert/strict';
import {existsSync} from 'node:fs';
import {test} from 'node:test';

import {BrowserSession} from '../tools/preview/browser_session.mjs';
import {startPreviewServer} from '../tools/preview/preview_server.mjs';

const resources = process.env.CT_CONVERSATION_PAGE_RESOURCES;
const chromium = process.env.CT_CHROMIUM ?? '/usr/bin/chromium';
const skip = !resources ? 'the built page is not given' : !existsSync(chromium) ? 'no Chromium' : false;

// The page served with `query` and opened in a browser for `body`; the browser and then the server are closed
// whatever failed.
async function inBrowser(query, body) {
  const server = await startPreviewServer(resources);
  try {
    const browser = await BrowserSession.open(chromium, server.url + query);
    try {
      await body(browser);
    } finally {
      await browser.close();
    }
  } finally {
    await server.close();
  }
}

const keyGap = 0.02;  // seconds between keys, as xdotool types them

// The engine hands a click over after the keys typed after it when it is slow to settle the pointer (a
// loaded machine, a person typing right after the click): the page gets "Choose ch", then the click that came
// before them, then the rest. The click's caret would send the rest to where the pointer was.
test('the composer keeps what a person types whole when their click reaches the page after their keys', {skip}, async () => {
  await inBrowser('', async (browser) => {
    // Once the replayed conversation, its follow-up queue and its models are drawn, the composer stays put.
    await browser.waitFor(`(() => { const input = document.querySelector('.composer-input');
                                    return input !== null && !input.disabled && document.activeElement === input &&
                                           document.querySelector('[data-key="item:a0"]') !== null &&
                                           document.querySelector('.queue-list li') !== null &&
                                           [...document.querySelectorAll('.choice-select')].some((select) => /Atlas Large/.test(select.textContent)); })()`);
    const field = await browser.evaluate(`(() => { const input = document.querySelector('.composer-input');
                                                   const box = input.getBoundingClientRect();
                                                   const point = {x: box.left + 4, y: box.top + 10};
                                                   return document.elementFromPoint(point.x, point.y) === input ? point : null; })()`);
    assert.ok(field, 'the composer is not where its box says');
    const composerValue = () => browser.evaluate(`document.querySelector('.composer-input').value`);
    const request = "Choose cherry in the form's open list and confirm it";
    // Times from now on: the engine puts those before the page's own start at its start.
    const clickedAt = Date.now() / 1000;
    const typedAt = (index) => clickedAt + keyGap * (index + 1);
    const early = 9;
    for (let index = 0; index < early; ++index) await browser.type(request[index], typedAt(index));
    await browser.click(field.x, field.y, clickedAt);
    for (let index = early; index < request.length; ++index) await browser.type(request[index], typedAt(index));
    assert.equal(await composerValue(), request);

    // A click made after the keys puts the caret where it points.
    await browser.click(field.x, field.y, typedAt(request.length));
    await browser.type('X', typedAt(request.length + 1));
    assert.equal(await composerValue(), `X${request}`);

    // A click before the start of the text, then "YZ!": the page gets "YZ", the click, "!".
    const clickedAgainAt = typedAt(request.length + 2);
    await browser.type('Y', clickedAgainAt + keyGap);
    await browser.type('Z', clickedAgainAt + 2 * keyGap);
    await browser.click(field.x, field.y, clickedAgainAt);
    await browser.type('!', clickedAgainAt + 3 * keyGap);
    assert.equal(await composerValue(), `YZ!X${request}`);

    // Typing since the click that did more than insert at one place ("Q", the left arrow, "R") keeps the caret
    // where the typing goes on.
    const clickedLastAt = clickedAgainAt + 4 * keyGap;
    await browser.type('Q', clickedLastAt + keyGap);
    await browser.press('ArrowLeft', 37, clickedLastAt + 2 * keyGap);
    await browser.type('R', clickedLastAt + 3 * keyGap);
    await browser.click(field.x, field.y, clickedLastAt);
    await browser.type('.', clickedLastAt + 4 * keyGap);
    assert.equal(await composerValue(), `YZ!R.QX${request}`);
  });
});

// The native side makes a new page ready, and at once the words the person typed while it loaded are sent
// from its composer (Return), before the page has drawn its composer again: the message goes, as the page
// can take it by then.
test('a message sent the moment the page is ready goes, before the composer is drawn again', {skip}, async () => {
  await inBrowser('?new=1&readyLater=1', async (browser) => {
    await browser.waitFor(`document.querySelector('.composer-input') !== null &&
                           window.previewPosted.some((body) => body.kind === 'documentReady')`);
    const request = 'Sort the rows by date';
    const left = await browser.evaluate(`(() => {
      window.previewReady();
      const input = document.querySelector('.composer-input');
      input.value = ${JSON.stringify(request)};
      input.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
      return input.value;
    })()`);
    assert.equal(left, '', 'the composer kept the message');
    await browser.waitFor(`window.previewPosted.some((body) => body.kind === 'firstMessageStart' &&
                                                          body.params.turn.input[0]?.text === ${JSON.stringify(request)})`);
  });
});

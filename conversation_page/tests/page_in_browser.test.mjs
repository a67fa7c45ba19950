import assert from 'node:assert/strict';
import {existsSync} from 'node:fs';
import {test} from 'node:test';

import {dumpDom, startPreviewServer} from '../tools/preview/preview_server.mjs';

const resources = process.env.CT_CONVERSATION_PAGE_RESOURCES;
const chromium = process.env.CT_CHROMIUM ?? '/usr/bin/chromium';
const skip = !resources ? 'the built page is not given' : !existsSync(chromium) ? 'no Chromium' : false;

// The built page in a real browser engine, with a stand-in for the native side that answers commands and
// replays one conversation after the page reports its document ready.
test('the built page renders a streamed conversation, sanitised, with its commands answered', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    const dom = await dumpDom(chromium, server.url);
    assert.match(dom, /<textarea class="composer-input"/);
    assert.match(dom, /data-key="item:a0"/, 'the agent message arrived, so documentReady was posted');
    assert.match(dom, /Found it\. The decimal library/);
    assert.match(dom, /<strong>half away from zero<\/strong>/, 'Markdown is rendered');
    assert.match(dom, /<a href="https:\/\/example\.com\/decimal\/releases" rel="noreferrer noopener">/);
    assert.match(dom, /\(<a>old notes<\/a>, <a>mail<\/a>\)/, 'a link the browser would not be handed keeps only its text');
    const markdown = [...dom.matchAll(/<div class="markdown"[^>]*>([\s\S]*?)<\/div>/g)].map((match) => match[1]).join('');
    assert.doesNotMatch(markdown, /<img|<script|onerror/, 'markup in a message never reaches the document');
    assert.match(dom, /Run this command\?/, 'the approval request waits in place');
    assert.match(dom, /Changes in this turn[\s\S]*class="button small git-review"[^>]*>Review changes</,
                 'the finished turn that changed files offers them for review');
    assert.match(dom, /Atlas Large \(default\)/, 'the model list command was answered');
    assert.match(dom, /Then update the changelog/, 'the follow-up queue command was answered');
    assert.match(dom, /<html lang="en" dir="ltr"/);
    const pointed = await dumpDom(chromium, `${server.url}?point=1`);
    assert.match(pointed, /<div class="link-address"><bdi dir="ltr">https:\/\/example\.com\/decimal\/releases<\/bdi><\/div>/,
                 'the address of the link under the pointer is shown');
    const history = await dumpDom(chromium, `${server.url}?history=1`);
    assert.match(history, /<h1 class="title" dir="auto">Run the suite again\.<\/h1>/,
                 'a thread read back is titled by the first line of its preview');
    assert.match(history, /Run the suite again\.[\s\S]*And the changelog\?/, 'the newest page is shown oldest first');
    assert.match(history, /<button type="button" class="button quiet small earlier-history">/,
                 'a page before it is offered');
    const noticed = await dumpDom(chromium, `${server.url}?history=1&notice=1`);
    assert.match(noticed, /Run the suite again\.[\s\S]*And the changelog\?[\s\S]*threadUnsubscribeFailed/,
                 'a notice that came while the thread resumed follows the history read back after it');
    const arabic = await dumpDom(chromium, `${server.url}?language=ar`);
    assert.match(arabic, /<html lang="ar" dir="rtl"/);
  } finally {
    await server.close();
  }
});

// A conversation read back with more agent messages than one slice draws: the oldest are shown as plain text
// first, and every one of them is Markdown once the later slices ran.
test('the built page draws every agent message of a long history as Markdown', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    for (const count of [30, 75]) {
      const dom = await dumpDom(chromium, `${server.url}?history=1&agentMessages=${count}`);
      const drawn = [...dom.matchAll(/<strong>(\d+)<\/strong> is done\./g)].map((match) => Number(match[1]));
      assert.deepEqual(drawn, Array.from({length: count}, (_, index) => index + 1), `${count} messages, oldest first`);
      assert.doesNotMatch(dom, /class="markdown is-plain"/, `${count} messages: none is left as plain text`);
    }
  } finally {
    await server.close();
  }
});

import assert from 'node:assert/strict';
import {existsSync} from 'node:fs';
import {test} from 'node:test';

import {catalogs} from '../src/app/strings.js';
import {dumpDom, startPreviewServer} from '../tools/preview/preview_server.mjs';

// The catalog's words as [keys, text], its templates left out.
function pageTexts(catalog, keys = []) {
  return Object.entries(catalog).flatMap(([key, value]) => (value !== null && typeof value === 'object' ?
      pageTexts(value, [...keys, key]) : typeof value === 'string' ? [[[...keys, key], value]] : []));
}

const pageText = (catalog, keys) => keys.reduce((value, key) => value?.[key], catalog);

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
    assert.match(dom, /<option value="[^"]+"[^>]*>Atlas Small<\/option>/, 'each model is a choice of its own');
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
    const denied = history.match(/<article class="entry entry-command"[\s\S]*?<\/article>/)?.[0] ?? '';
    assert.match(denied, /<span class="badge badge-failed" dir="auto">Denied<\/span>/,
                 'a command the person denied says so in words when the thread is read back');
    const program = history.match(/<article class="entry entry-tool"[\s\S]*?<\/article>/)?.[0] ?? '';
    assert.match(program, /<div class="tool-approval" dir="auto">You declined this step: Corvane Talvo will replace what this field holds\. The page is not submitted\.<\/div>/,
                 'a browser approval the person declined says so when the thread is read back');
    const shown = program.replace(/<details class="tool-details">[\s\S]*?<\/details>/, '');
    assert.doesNotMatch(shown, /actionApprovalDeclined|It stopped|badge-failed|Failed/,
                        'in words, in the card\'s ordinary state: not as a failure with its code');
    const noticed = await dumpDom(chromium, `${server.url}?history=1&notice=1`);
    assert.match(noticed, /Run the suite again\.[\s\S]*And the changelog\?[\s\S]*threadUnsubscribeFailed/,
                 'a notice that came while the thread resumed follows the history read back after it');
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

// A table wider than the page scrolls sideways; its cells wrap between words, never inside one.
test('the built page keeps the words of a wide table whole', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    for (const flags of [[], ['--window-size=480,900']]) {
      const dom = await dumpDom(chromium, `${server.url}?table=1`, flags);
      assert.match(dom, /<table>/);
      const broken = dom.match(/<html[^>]*data-broken-words="([^"]*)"/)?.[1];
      assert.equal(broken, '', `${flags.join(' ') || 'a wide page'}: words split across lines`);
    }
  } finally {
    await server.close();
  }
});

// The product's snapshots after the document's ready message: the catalog's routes in the picker, the account's
// gate over the composer, the credit prompt, the screen-capture request and a change of interface language.
test('the built page draws the product state, the account gate and the interface language it is sent', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    const catalog = await dumpDom(chromium, `${server.url}?new=1&catalog=1`);
    assert.match(catalog, /<option value="atlas-small" selected="" title="[^"]*">Atlas Small<\/option>/, 'the remembered route is chosen');
    assert.match(catalog, /<option value="atlas-legacy" disabled="" title="[^"]*">Atlas Legacy<\/option>/,
                 'a route the agent cannot use is listed but not offered');
    assert.doesNotMatch(catalog, /Atlas Large \(default\)/, 'the catalog replaces the runtime\'s own list');
    assert.match(catalog, /<div class="account-notice" role="status" hidden="" data-state="credit-available">/);
    assert.match(catalog, /<button type="submit" class="button primary send">/, 'an open account may send');
    assert.match(catalog, /<select class="choice-select service-select" aria-label="Model service" title="">/,
                 'a new conversation may still pick its model service');

    const signedOut = await dumpDom(chromium, `${server.url}?new=1&signedOut=1`);
    assert.match(signedOut, /data-state="signedOut"><span class="account-notice-text" dir="auto">Sign in to your account to send messages\.<\/span><button type="button" class="button small primary">Sign in<\/button>/);
    assert.match(signedOut, /<button type="submit" class="button primary send" disabled="">/, 'the composer cannot send');
    const signedOutArabic = await dumpDom(chromium, `${server.url}?new=1&signedOut=1&language=ar`);
    assert.match(signedOutArabic, /<html lang="ar" dir="rtl"/);
    assert.match(signedOutArabic, /<span class="account-notice-text" dir="auto">سجّل الدخول إلى حسابك لإرسال الرسائل\.<\/span><button[^>]*>تسجيل الدخول<\/button>/);

    const credits = await dumpDom(chromium, `${server.url}?credits=0`);
    assert.match(credits, /data-state="credit-exhausted"><span class="account-notice-text" dir="auto">You have used all your credits\.<\/span><button[^>]*>Buy credits<\/button><button[^>]*>Upgrade plan<\/button>/);
    assert.match(credits, /<select class="choice-select service-select" aria-label="Model service" disabled="" title="This conversation keeps/,
                 'a conversation with a thread keeps its service');
    const threadCatalog = await dumpDom(chromium, `${server.url}?catalog=1`);
    assert.doesNotMatch(threadCatalog, /<option value="atlas-small" selected=""/, 'a thread keeps its own model, not the remembered one');

    const capture = await dumpDom(chromium, `${server.url}?capture=1`);
    assert.match(capture, /<li class="capture-prompt" data-prompt-id="0E4C2F4A-8B51-4F6B-9D3A-2C7E5B1F9A60">[\s\S]*Allow screen capture/);

    // A language sent as the page loads draws it in its words: the header, the entries, the composer and the
    // notices.
    const switches = [['ar', 'توجيه', 'هل تريد تشغيل هذا الأمر؟', 'مراجعة التغييرات', 'السماح بالتقاط الشاشة'],
                      ['he', 'כיוון', 'להריץ את הפקודה הזו?', 'סקירת השינויים', 'אישור צילום מסך']];
    for (const [language, ...words] of switches) {
      const switched = await dumpDom(chromium, `${server.url}?switchLanguage=${language}&capture=1`);
      assert.match(switched, new RegExp(`<html lang="${language}" dir="rtl"`), language);
      for (const word of words) assert.ok(switched.includes(`>${word}<`), `${language}: ${word}`);
      assert.doesNotMatch(switched, />(Send|Steer|Run this command\?|Review changes|Allow screen capture)</, language);
    }
    const switchedBack = await dumpDom(chromium, `${server.url}?language=he&switchLanguage=fr`);
    assert.match(switchedBack, /<html lang="en" dir="ltr"/, 'a language the page has no words of draws it in English');
    assert.match(switchedBack, /Run this command\?[\s\S]*>Steer</);
  } finally {
    await server.close();
  }
});

// The browser server's forms as the page shows them: the setup request inspected on arrival and offering
// what the inspected status calls for, the action approval with its message and presentation.
test('the built page shows a browser setup card from its inspection and an action approval with its presentation', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    const dom = await dumpDom(chromium, `${server.url}?browser=1`);
    const [setup = '', automatic = ''] = [...dom.matchAll(/<div class="request browser-setup[\s\S]*?<\/div><\/article>/g)]
        .map((match) => match[0]);
    assert.match(setup, /role="group" tabindex="-1" aria-label="Connect the browser" aria-busy="false"/);
    assert.match(setup, /<p class="request-reason" dir="auto">This task works in the browser through the browser extension/,
                 'the card says what is needed in the page\'s words, not in the message written for the agent');
    assert.match(setup, /data-status="update_required"><span dir="auto">The browser extension needs an update\.<\/span>/,
                 'the inspected status replaced the one the request reported');
    assert.match(setup, /Profile: Sam · Version 1\.0\.4/);
    assert.match(setup, /data-decision="update">Update<\/button><button type="button" class="button quiet" data-decision="cancel">Cancel/);
    assert.doesNotMatch(setup, /data-decision="install"|data-decision="connect"/);
    const actionCard = (dom, id) => dom.match(new RegExp(`data-key="request:string:${id}">[\\s\\S]*?</article>`))?.[0] ?? '';
    const fill = actionCard(dom, 'action-1');
    assert.match(fill, /aria-label="Allow field value replacement\?"/);
    assert.match(fill, /<p class="request-reason action-message" dir="auto">Corvane Talvo will replace what this field holds\. The page is not submitted\.<\/p>/);
    assert.match(fill, /<dt>Page<\/dt><dd><bdi dir="ltr">https:\/\/shop\.example\/checkout<\/bdi><\/dd>/);
    assert.match(fill, /<dt>Value<\/dt><dd><bdi dir="auto">sam@example\.org<\/bdi><\/dd>/);
    // Each fact once and in words: not the message's lines beside the table, no member's key, no browser it may not be.
    assert.doesNotMatch(fill, /Current URL:|untrusted page content|truncated|utf16|value_|Chrome/i);
    assert.equal(fill.split('shop.example/checkout').length - 1, 1, 'the page address is given once');
    assert.match(fill, /data-decision="accept">Allow<\/button><button type="button" class="button " data-decision="decline">Decline/);
    const navigation = actionCard(dom, 'action-2');
    assert.match(navigation, /Corvane Talvo will open this address in the selected browser tab\./);
    assert.equal(navigation.split('shop.example/orders').length - 1, 1, 'the address it goes to is given once');
    assert.doesNotMatch(navigation, /URL:|Chrome/);
    assert.doesNotMatch(automatic, /request-reason/, 'a connected card does not still say what it is preparing');
    assert.match(automatic, /<div class="setup-progress" role="status" dir="auto">The browser is connected\.<\/div>/,
                 'the request that asks nobody was connected by the page');
    assert.doesNotMatch(automatic, /could not be checked|data-decision/, 'a connected card shows no earlier doubt and no choice');
    // After Connect, Allow and Decline: the setup card says what its answer did and nothing else (nothing came
    // through the connection since), each approval how it was answered.
    const answered = await dumpDom(chromium, `${server.url}?browser=1&answered=1&setupStatus=installed`);
    const prepared = answered.match(/<div class="request browser-setup[\s\S]*?<\/div><\/article>/)?.[0] ?? '';
    assert.match(prepared, /<div class="setup-progress" role="status" dir="auto">The browser connection was prepared\.<\/div>/);
    assert.doesNotMatch(prepared, /is connected|needs to be|could not be checked|is installed|data-decision="connect"/);
    assert.match(actionCard(answered, 'action-1'), /<span class="badge" dir="auto">Allowed<\/span>/);
    assert.match(actionCard(answered, 'action-2'), /<span class="badge" dir="auto">Declined<\/span>/);
    const missing = await dumpDom(chromium, `${server.url}?browser=1&setupStatus=missing`);
    assert.match(missing, /data-decision="install">Install<\/button>/);
    // The browser the inspection named is named on the cards, by its own name, once it is connected.
    const named = await dumpDom(chromium, `${server.url}?browser=1&browserName=Chromium`);
    const [asking = '', connecting = ''] = [...named.matchAll(/<div class="request browser-setup[\s\S]*?<\/div><\/article>/g)]
        .map((match) => match[0]);
    assert.match(asking, /aria-label="Connect Chromium"[\s\S]*<div class="request-title" dir="auto">Connect Chromium<\/div>/);
    assert.match(connecting, /<div class="setup-progress" role="status" dir="auto">Chromium is connected\.<\/div>/);
    assert.match(actionCard(named, 'action-2'), /Corvane Talvo will open this address in the selected Chromium tab\./);
    // The connection never came and the browser server asks again: the earlier card says so, not "prepared"
    // above a card that could not check the extension.
    const again = await dumpDom(chromium, `${server.url}?browser=1&browserName=Chromium&setupAgain=1`);
    const [, preparedOnly = '', asksAgain = ''] = [...again.matchAll(/<div class="request browser-setup[\s\S]*?<\/div><\/article>/g)]
        .map((match) => match[0]);
    assert.match(preparedOnly, /<div class="setup-progress" role="status" dir="auto">Chromium did not connect after this setup; it is asked for again below\.<\/div>/);
    assert.doesNotMatch(preparedOnly, /was prepared/);
    assert.doesNotMatch(again, /is connected/);
    assert.match(asksAgain, /Connect Chromium[\s\S]*The browser extension could not be checked\.[\s\S]*data-decision="connect">Connect</);
    assert.doesNotMatch(again, /browser-action/);
  } finally {
    await server.close();
  }
});

// The interface language changes once the page drew its conversation: every entry already drawn, the
// composer and the header say their words again in the new language, and what the person typed and picked
// stays; back in a language the page has no words of, it is English again.
test('the built page draws its entries again in a language sent later, keeping what the person typed', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    const cases = [['ar', ['لدى الوكيل سؤال', 'إجابة أخرى', 'هل تريد تشغيل هذا الأمر؟', 'مراجعة التغييرات', 'التفكير', 'توجيه']],
                   ['he', ['לסוכן יש שאלה', 'תשובה אחרת', 'להריץ את הפקודה הזו?', 'סקירת השינויים', 'חשיבה', 'כיוון']]];
    for (const [language, words] of cases) {
      const dom = await dumpDom(chromium, `${server.url}?question=1&languageLater=${language}`);
      assert.match(dom, new RegExp(`<html lang="${language}" dir="rtl" data-kept="es2017\\|es2019, please\\|And then the changelog"`),
                   `${language}: the answer picked and typed and the composer's message stay`);
      const drawn = dom.replaceAll(/placeholder="([^"]*)"/g, '>$1<');
      for (const word of words) assert.ok(drawn.includes(`>${word}<`), `${language}: ${word}`);
      assert.doesNotMatch(dom, />(The agent has a question|Run this command\?|Review changes|Reasoning|Steer|Other answer)</, language);
      assert.match(dom, /Which target should the release build use\?/, 'the agent\'s question stays as it asked it');
    }
    const english = await dumpDom(chromium, `${server.url}?language=ar&question=1&languageLater=ja`);
    assert.match(english, /<html lang="en" dir="ltr"/);
    assert.match(english, />Run this command\?<[\s\S]*>The agent has a question<[\s\S]*placeholder="Other answer"/);
  } finally {
    await server.close();
  }
});

// What a person reads on an English page is English: text sent for the agent in another language (the
// browser server's setup messages) or any other script never reaches it. Code and paths are Latin too.
test('the built page in English shows no text of another script', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    for (const query of ['', '?browser=1', '?tools=1', '?history=1', '?new=1&catalog=1', '?capture=1']) {
      const dom = await dumpDom(chromium, `${server.url}${query}`);
      const body = dom.slice(dom.indexOf('<body'));
      // Markup stays in: labels and titles are read aloud too.
      const text = body.replace(/<script[\s\S]*?<\/script>|<style[\s\S]*?<\/style>/g, '');
      const foreign = [...new Set(text.match(/[^\p{Script=Latin}\p{Script=Common}\p{Script=Inherited}]/gu) ?? [])];
      assert.deepEqual(foreign, [], `${query || 'the conversation'}: ${foreign.join('')}`);
    }
  } finally {
    await server.close();
  }
});

// Under Arabic or Hebrew the page is wholly in that language, right to left: none of its English texts is
// left, whole in an element or an attribute, and a name or a number inside a sentence is isolated so that it
// reads in its own order. What the person and the agent wrote stays as they wrote it.
test('the built page in Arabic and Hebrew is in their words, right to left, with names and numbers isolated', {skip}, async () => {
  const server = await startPreviewServer(resources);
  const escaped = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
  try {
    for (const language of ['ar', 'he']) {
      const translated = catalogs[language];
      const englishTexts = pageTexts(catalogs.en).filter(([keys, text]) => /\p{L}/u.test(text) && pageText(translated, keys) !== text)
          .map(([, text]) => escaped(text));
      const queries = ['', '?browser=1&browserName=Chromium', '?browser=1&answered=1&setupStatus=installed', '?tools=1',
                       '?history=1', '?new=1&catalog=1', '?capture=1', '?signedOut=1', '?credits=0', '?browserStopped=1'];
      for (const query of queries) {
        const dom = await dumpDom(chromium, `${server.url}${query ? `${query}&` : '?'}language=${language}`);
        assert.match(dom, new RegExp(`<html lang="${language}" dir="rtl"`), `${language} ${query}`);
        const spoken = [...dom.matchAll(/ (?:aria-label|title|placeholder|alt)="([^"]*)"/g)].map((match) => match[1]);
        const left = englishTexts.filter((text) => dom.includes(`>${text}<`) || spoken.includes(text.replaceAll('"', '&quot;')));
        assert.deepEqual(left, [], `${language} ${query || 'the conversation'}: English texts left`);
      }
    }
    const arabic = await dumpDom(chromium, `${server.url}?browser=1&browserName=Chromium&language=ar`);
    assert.match(arabic, /<div class="request-title" dir="auto">ربط \u2068Chromium\u2069<\/div>/,
                 'the browser\'s name is isolated in the card\'s title');
    assert.match(arabic, /سيفتح \u2068Corvane Talvo\u2069 هذا العنوان في علامة تبويب \u2068Chromium\u2069 المحددة\./);
    const hebrew = await dumpDom(chromium, `${server.url}?language=he`);
    assert.match(hebrew, /<option value="">\u2068Atlas Large\u2069 \(ברירת מחדל\)<\/option>/,
                 'the default model\'s name is isolated');
    assert.match(hebrew, /<span class="badge badge-failed">קוד יציאה \u20681\u2069<\/span>/, 'the exit code is isolated');
    assert.match(hebrew, /Found it\. The decimal library/, 'the agent\'s words stay as written');
  } finally {
    await server.close();
  }
});

// A browser program whose tool server has stopped: the page says so beside the call, in the runtime's words
// and with how the person starts the server again, not only inside the folded call.
test('the built page words a browser step whose tool server stopped, with how to start it again', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    const dom = await dumpDom(chromium, `${server.url}?browserStopped=1`);
    const failure = dom.match(/<div class="tool-failure"[\s\S]*?<\/div>/)?.[0] ?? '';
    assert.match(failure, /role="alert"/);
    assert.match(failure, /The browser tool could not carry out this step\. The agent runtime said: The MCP server corvane_talvo_browser is not running: its output ended/);
    assert.match(failure, /open Settings, choose Skills &amp; MCP Servers and press Restart beside MCP Servers/);
    assert.match(dom, /<\/details><\/div><div class="tool-failure"/, 'it follows the call, outside its folded details');
  } finally {
    await server.close();
  }
});

// Tool calls as a person reads them: the tool by its name, what it did, where and its result; what the tool
// told the model only behind the call's details.
test('the built page summarises tool calls and keeps their raw result behind the details', {skip}, async () => {
  const server = await startPreviewServer(resources);
  try {
    const dom = await dumpDom(chromium, `${server.url}?tools=1`);
    const entry = (key) => dom.match(new RegExp(`<article class="entry entry-tool" data-key="item:${key}">[\\s\\S]*?</article>`))?.[0] ?? '';
    const withoutDetails = (html) => html.replace(/<details class="tool-details">[\s\S]*?<\/details>/, '');
    const desktop = entry('d1');
    assert.match(desktop, /<span class="tool-name" dir="auto">Desktop<\/span>/);
    assert.match(desktop, /<div class="tool-action" dir="auto">Listed the open windows<\/div>/);
    assert.doesNotMatch(withoutDetails(desktop), /computerVisionUsage|observationNotices|native calls|corvane_talvo|41943042/);
    // What the programs did is said in words, their output written for the model only behind the details.
    for (const [key, line] of [['d2', 'Typed into \u201cName\u201d in Target main'], ['d3', 'Chose File \u203a Save in Target main']]) {
      assert.match(entry(key), new RegExp(`<div class="tool-action" dir="auto">${line}</div>`), key);
      assert.doesNotMatch(withoutDetails(entry(key)), /AX|e8|12582916|tool-result/, key);
    }
    const details = desktop.match(/<details class="tool-details"><summary>Details<\/summary>[\s\S]*<\/details>/)?.[0] ?? '';
    assert.match(details, /native calls[\s\S]*computerVisionUsage/, 'the raw result is behind the details, closed');
    const browser = entry('b1');
    assert.match(browser, /<span class="tool-name" dir="auto">Browser<\/span>/);
    assert.match(browser, /<span class="tool-label">Pages<\/span><bdi class="tool-place" dir="auto">Thank you · 127\.0\.0\.1:47611\/thanks<\/bdi>/);
    assert.match(browser, /<span class="tool-label">Saved<\/span><bdi class="tool-place" dir="auto">receipt\.txt<\/bdi>/);
    assert.doesNotMatch(withoutDetails(browser), /snapshotId|structuredContent|run_browser/);
  } finally {
    await server.close();
  }
});

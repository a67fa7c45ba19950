#!/usr/bin/env node
// A stand-in for Chromium driven over its DevTools pipe, whose helper process outlives it as Chromium's
// do: the helper writes into the profile all along, and for a second more once it is told to end or the
// browser is gone. Once the helper writes, the browser writes where its profile is and which process the
// helper is, as JSON, to the file LINGERING_BROWSER_REPORT names, and answers commands: it has one page and
// refuses to navigate to "about:refused".
//   lingering_browser.mjs --user-data-dir=<folder> ...   (the browser, on fds 3 and 4)
//   lingering_browser.mjs --helper <folder>              (its helper)
import {spawn} from 'node:child_process';
import {createReadStream, createWriteStream, mkdirSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const lingerMilliseconds = 1000;
const writeEveryMilliseconds = 5;

function helper(profile) {
  const parent = process.ppid;
  let count = 0;
  let ending = false;
  const endSoon = () => {
    if (ending) return;
    ending = true;
    setTimeout(() => process.exit(0), lingerMilliseconds);
  };
  process.on('SIGTERM', endSoon);
  const write = () => {
    mkdirSync(path.join(profile, 'Default'), {recursive: true});
    writeFileSync(path.join(profile, 'Default', `record-${count++ % 50}`), 'x'.repeat(4096));
    if (process.ppid !== parent) endSoon();
  };
  write();
  process.stdout.write('writing\n');
  setInterval(write, writeEveryMilliseconds);
}

function answer(method, params) {
  if (method === 'Page.navigate' && params.url === 'about:refused') return {error: {message: 'Cannot navigate there'}};
  const results = {
    'Target.getTargets': {targetInfos: [{type: 'page', targetId: 'page-1'}]},
    'Target.attachToTarget': {sessionId: 'session-1'},
  };
  return {result: results[method] ?? {}};
}

function browser(profile) {
  mkdirSync(profile, {recursive: true});
  const lingering = spawn(process.execPath, [fileURLToPath(import.meta.url), '--helper', profile],
                          {stdio: ['ignore', 'pipe', 'ignore']});
  // Commands wait in their pipe until then, so that the browser is never ended before its helper lingers.
  lingering.stdout.once('data', () => {
    writeFileSync(process.env.LINGERING_BROWSER_REPORT, JSON.stringify({profile, helper: lingering.pid}));
    answerCommands();
  });
}

function answerCommands() {
  const answers = createWriteStream(null, {fd: 4});
  let buffer = '';
  const commands = createReadStream(null, {fd: 3, encoding: 'utf8'});
  commands.on('data', (text) => {
    buffer += text;
    for (let end = buffer.indexOf('\0'); end >= 0; end = buffer.indexOf('\0')) {
      const {id, method, params} = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      answers.write(`${JSON.stringify({id, ...answer(method, params)})}\0`);
    }
  });
  commands.on('end', () => process.exit(0));
}

const helperAt = process.argv.indexOf('--helper');
if (helperAt >= 0) {
  helper(process.argv[helperAt + 1]);
} else {
  browser(process.argv.find((argument) => argument.startsWith('--user-data-dir=')).slice('--user-data-dir='.length));
}

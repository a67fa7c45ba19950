// Headless Chromium driven over its DevTools pipe, for tests that hand the page input events the way the
// engine hands them over (trusted, each with the time the person made it), in an order of the test's choosing.
import {spawn} from 'node:child_process';
import {mkdtemp, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';

import {chromiumEnvironment, removeSocketFolder} from './chromium_process.mjs';

const commandLimitMilliseconds = 60000;

export class BrowserSession {
  #child;
  #profile;
  #nextID = 1;
  #pending = new Map();
  #buffer = '';
  #sessionID = null;
  #ended = null;  // why Chromium is gone, once it is

  static async open(chromium, url) {
    const profile = await mkdtemp(path.join(tmpdir(), 'page-browser-'));
    const session = new BrowserSession(spawn(chromium, [
      '--headless=new', '--no-sandbox', '--disable-gpu', '--hide-scrollbars', '--window-size=900,1200',
      '--remote-debugging-pipe', `--user-data-dir=${profile}`, 'about:blank',
    ], {stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'], env: chromiumEnvironment}), profile);
    const {targetInfos} = await session.send('Target.getTargets');
    const page = targetInfos.find((target) => target.type === 'page');
    if (!page) throw new Error('Chromium opened no page to drive');
    session.#sessionID = (await session.send('Target.attachToTarget', {targetId: page.targetId, flatten: true})).sessionId;
    await session.send('Page.navigate', {url});
    return session;
  }

  constructor(child, profile) {
    this.#child = child;
    this.#profile = profile;
    child.stdio[4].setEncoding('utf8');
    child.stdio[4].on('data', (text) => this.#read(text));
    // A Chromium that fails to start or dies fails every waiting and later command instead of leaving it unanswered.
    const end = (why) => {
      this.#ended ??= why;
      for (const {reject} of this.#pending.values()) reject(new Error(`${this.#ended} while a command was waiting`));
      this.#pending.clear();
    };
    child.on('exit', (code, signal) => end(`Chromium ended (${signal ?? `status ${code}`})`));
    child.on('error', (error) => end(`Chromium could not be run: ${error.message}`));
    child.stdio[3].on('error', (error) => end(`Chromium's command pipe broke: ${error.message}`));
  }

  #read(text) {
    this.#buffer += text;
    for (let end = this.#buffer.indexOf('\0'); end >= 0; end = this.#buffer.indexOf('\0')) {
      const message = JSON.parse(this.#buffer.slice(0, end));
      this.#buffer = this.#buffer.slice(end + 1);
      const waiting = this.#pending.get(message.id);
      if (!waiting) continue;
      this.#pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
    }
  }

  // A DevTools command, to the page once one is attached; one left unanswered for a minute fails.
  send(method, params = {}) {
    if (this.#ended) return Promise.reject(new Error(`${method}: ${this.#ended}`));
    const id = this.#nextID++;
    const message = {id, method, params, ...(this.#sessionID ? {sessionId: this.#sessionID} : {})};
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#pending.delete(id);
        reject(new Error(`${method}: Chromium gave no answer in ${commandLimitMilliseconds / 1000} s`));
      }, commandLimitMilliseconds);
      const settle = (then) => (value) => { clearTimeout(timer); then(value); };
      this.#pending.set(id, {resolve: settle(resolve), reject: settle(reject), method});
      this.#child.stdio[3].write(`${JSON.stringify(message)}\0`);
    });
  }

  // The value of `expression` in the page (awaited when it is a promise).
  async evaluate(expression) {
    const {result, exceptionDetails} = await this.send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (exceptionDetails) throw new Error(`the page threw: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Evaluates `expression` until it is true, for at most `limitMilliseconds`.
  async waitFor(expression, limitMilliseconds = 30000) {
    const end = Date.now() + limitMilliseconds;
    while (!(await this.evaluate(expression))) {
      if (Date.now() >= end) throw new Error(`the page never came to ${expression}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  // A character typed, at `time` (seconds since the epoch).
  async type(character, time) {
    const key = {key: character, text: character, unmodifiedText: character, timestamp: time};
    await this.send('Input.dispatchKeyEvent', {type: 'keyDown', ...key});
    await this.send('Input.dispatchKeyEvent', {type: 'keyUp', key: character, timestamp: time});
  }

  // A key that types nothing (such as "ArrowLeft", Windows key code 37), at `time` (seconds since the epoch).
  async press(key, keyCode, time) {
    const event = {key, code: key, windowsVirtualKeyCode: keyCode, timestamp: time};
    await this.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', ...event});
    await this.send('Input.dispatchKeyEvent', {type: 'keyUp', ...event});
  }

  // A click of the primary button at (x, y) of the viewport, at `time` (seconds since the epoch).
  async click(x, y, time) {
    const at = {x, y, timestamp: time};
    await this.send('Input.dispatchMouseEvent', {type: 'mouseMoved', ...at});
    await this.send('Input.dispatchMouseEvent', {type: 'mousePressed', button: 'left', clickCount: 1, ...at});
    await this.send('Input.dispatchMouseEvent', {type: 'mouseReleased', button: 'left', clickCount: 1, ...at});
  }

  async close() {
    const gone = () => this.#child.exitCode !== null || this.#child.signalCode !== null;
    const exited = gone() ? Promise.resolve() : new Promise((resolve) => this.#child.once('exit', resolve));
    this.#child.kill();
    await exited;
    await removeSocketFolder(this.#profile);
    await rm(this.#profile, {recursive: true, force: true});
  }
}

// For the scripts' tests: a temporary folder holding everything one tool server's run needs (a signed test
// package with the lifecycle helper, the stand-in of the application's process-lifecycle service, a
// generation folder with its registry), the environment the application would give the entry, and the
// entry itself on this Node, with the agent runtime's side of the MCP channel.
import { execFileSync, spawn } from 'node:child_process';
import { createHash, randomUUID } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const ownedScripts = process.env.CT_OWNED_SCRIPTS;
export const entryScript = path.join(ownedScripts, 'Execution/owned-mcp-main.mjs');
export const stagedHelpers = path.join(process.env.CT_STAGED_APPLICATION_PACKAGE, 'Contents/Helpers');
export const stagedProvider = path.join(stagedHelpers, 'corvane-talvo-browser-program-provider');
const serviceProgram = process.env.CT_STAND_IN_PROCESS_LIFECYCLE_SERVICE;

export const kProcessNonce = '0'.repeat(32) + 'f'.repeat(32);
export const kLifecycleNonce = 'a'.repeat(64);

export function sha256OfFile(file) {
  return createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

// Lines of a readable stream, each handed out once, in order.
export class LineQueue {
  constructor(stream) {
    this.lines = [];
    this.waiters = [];
    this.ended = false;
    let pending = '';
    stream.setEncoding('utf8');
    stream.on('data', (text) => {
      pending += text;
      for (let end = pending.indexOf('\n'); end !== -1; end = pending.indexOf('\n')) {
        this.push(pending.slice(0, end));
        pending = pending.slice(end + 1);
      }
    });
    stream.on('end', () => {
      this.ended = true;
      for (const waiter of this.waiters.splice(0)) waiter(undefined);
    });
  }

  push(line) {
    const waiter = this.waiters.shift();
    if (waiter) waiter(line);
    else this.lines.push(line);
  }

  // The next line, or undefined at the end or after `timeoutMs`.
  next(timeoutMs = 20_000) {
    if (this.lines.length > 0) return Promise.resolve(this.lines.shift());
    if (this.ended) return Promise.resolve(undefined);
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        resolve(undefined);
      }, timeoutMs);
      const waiter = (line) => {
        clearTimeout(timer);
        resolve(line);
      };
      this.waiters.push(waiter);
    });
  }

  // The next line that parses to an object for which `accept` holds.
  async nextMatching(accept, timeoutMs = 20_000) {
    for (let line = await this.next(timeoutMs); line !== undefined; line = await this.next(timeoutMs)) {
      try {
        const value = JSON.parse(line);
        if (accept(value)) return value;
      } catch {}
    }
    return undefined;
  }
}

export function exitOf(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
}

// Every process below `pid`, found through /proc (each thread's children).
export function descendantsOf(pid) {
  const found = [];
  const visit = (parent) => {
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${parent}/task`);
    } catch {
      return;
    }
    for (const task of tasks) {
      let children = '';
      try {
        children = fs.readFileSync(`/proc/${parent}/task/${task}/children`, 'utf8');
      } catch {}
      for (const child of children.split(' ').filter(Boolean).map(Number)) {
        found.push(child);
        visit(child);
      }
    }
  };
  visit(pid);
  return found;
}

// The file a process runs, or '' once it is gone.
export function executableOf(pid) {
  try {
    return fs.readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return '';
  }
}

export function isRunning(pid) {
  try {
    const state = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.[0];
    return state !== undefined && state !== 'Z' && state !== 'X';
  } catch {
    return false;
  }
}

// Waits until none of `pids` runs; the ones still running after `timeoutMs`.
export async function stillRunning(pids, timeoutMs = 5_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const left = pids.filter(isRunning);
    if (left.length === 0 || Date.now() > deadline) return left;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

export class OwnedRun {
  // `script`: the stand-in service's script (see stand_ins/process_lifecycle_service).
  constructor({ script = {} } = {}) {
    this.directory = fs.mkdtempSync(path.join(os.tmpdir(), 'owned-scripts-'));
    const printed = execFileSync(process.env.CT_LIFECYCLE_TEST_PACKAGE,
                                 [this.directory, serviceProgram, 'ai.corvane.talvo'], { encoding: 'utf8' });
    this.helper = JSON.parse(printed);
    this.generation = randomUUID();
    this.root = path.join(this.directory, 'lc.T3stR00t');
    fs.mkdirSync(path.join(this.root, 'sessions'), { recursive: true, mode: 0o700 });
    fs.chmodSync(this.root, 0o700);
    const serviceFolder = path.join(this.directory, 'BrowserProcessLifecycle.a1b2c3');
    fs.mkdirSync(serviceFolder, { mode: 0o700 });
    this.socket = path.join(serviceFolder, 'guard.sock');
    fs.writeFileSync(path.join(this.directory, 'script.json'), JSON.stringify(script));
    this.children = [];
    this.provider = stagedProvider;
  }

  // The service listening; its reports as a line queue.
  async startService() {
    this.service = this.own(spawn(serviceProgram, ['--socket', this.socket, '--script',
                                                   path.join(this.directory, 'script.json')],
                                  { stdio: ['pipe', 'pipe', 'inherit'] }));
    this.serviceReports = new LineQueue(this.service.stdout);
    const listening = await this.serviceReports.nextMatching((report) => 'listening' in report);
    if (!listening) throw new Error('the stand-in service did not listen');
  }

  // The frames the service received, as objects, until it reports nothing more for `quietMs`.
  async receivedFrames(quietMs = 500) {
    const frames = [];
    for (;;) {
      const report = await this.serviceReports.nextMatching(() => true, quietMs);
      if (report === undefined) return frames;
      if (report.received) frames.push(JSON.parse(report.received));
    }
  }

  environment(changes = {}) {
    const environment = {
      PATH: process.env.PATH,
      HOME: this.directory,
      CORVANE_TALVO_BROWSER_API_KIND: 'owned',
      CORVANE_TALVO_BROWSER_BACKEND_KIND: 'corvane-operator',
      CORVANE_TALVO_BROWSER_BACKEND_MODULE: path.join(ownedScripts, 'Backend/corvane-operator-backend.mjs'),
      CORVANE_TALVO_BROWSER_BROKER_OWNERSHIP: 'runtime-generation',
      CORVANE_TALVO_BROWSER_LIFECYCLE_DELIVERY: 'command-hook',
      CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS: '1',
      CORVANE_TALVO_BROWSER_SESSION_GROUP_STORAGE: '1',
      CORVANE_TALVO_BROWSER_SESSION_GROUP_DIRECTORY: path.join(this.root, 'groups'),
      CORVANE_TALVO_LIFECYCLE_REGISTRY_ROOT: this.root,
      CORVANE_TALVO_LIFECYCLE_GENERATION: this.generation,
      CORVANE_TALVO_LIFECYCLE_HELPER_PATH: this.helper.helper,
      CORVANE_TALVO_LIFECYCLE_HELPER_SHA256: this.helper.sha256,
      CORVANE_TALVO_LIFECYCLE_TRUST: 'signed',
      CORVANE_TALVO_BROWSER_PROVIDER_PATH: this.provider,
      CORVANE_TALVO_BROWSER_PROVIDER_SHA256: sha256OfFile(this.provider),
      CORVANE_TALVO_BROWSER_PROVIDER_IDENTIFIER: 'ai.corvane.talvo.browser-program-provider',
      CORVANE_TALVO_LIFECYCLE_NONCE: kLifecycleNonce,
      CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET: this.socket,
      CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE: kProcessNonce,
      CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET: path.join(this.root, 'broker.sock'),
      CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE: 'b'.repeat(64),
      CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION: this.generation,
      BROWSER_USE_AVAILABLE_BACKENDS: 'chrome',
      // A sanitized build's programs read their settings and suppressions from these; other builds set none.
      ASAN_OPTIONS: process.env.ASAN_OPTIONS,
      LSAN_OPTIONS: process.env.LSAN_OPTIONS,
      UBSAN_OPTIONS: process.env.UBSAN_OPTIONS,
      ...changes,
    };
    for (const [name, value] of Object.entries(environment)) if (value === undefined) delete environment[name];
    return environment;
  }

  // The entry as the agent runtime starts it: the pinned Node on the script, in the Owned folder.
  startEntry(changes = {}) {
    this.entry = this.own(spawn(process.execPath, [entryScript],
                                { cwd: ownedScripts, env: this.environment(changes), stdio: ['pipe', 'pipe', 'pipe'] }));
    this.entryOutput = new LineQueue(this.entry.stdout);
    this.entryError = '';
    this.entry.stderr.setEncoding('utf8');
    this.entry.stderr.on('data', (text) => { this.entryError += text; });
    this.entry.stdin.on('error', () => {});
    return this.entry;
  }

  send(message) {
    this.entry.stdin.write(`${JSON.stringify(message)}\n`);
  }

  // The answer to request `id`.
  answerTo(id, timeoutMs) {
    return this.entryOutput.nextMatching((message) => message.id === id, timeoutMs);
  }

  async initialize() {
    this.send({ jsonrpc: '2.0', id: 1, method: 'initialize',
                params: { protocolVersion: '2025-06-18', capabilities: { elicitation: { form: {} } } } });
    const answer = await this.answerTo(1);
    this.send({ jsonrpc: '2.0', method: 'notifications/initialized' });
    return answer;
  }

  // The helper in the Stop hook's mode, with the hook's input for the session; its exit and output.
  deliverStop(sessionId, turnId = 'turn-1') {
    const hook = spawn(this.helper.helper,
                       ['deliver-session', '--root', this.root, '--generation', this.generation, '--trust', 'signed',
                        '--timeout-ms', '5000'],
                       { env: { CORVANE_TALVO_LIFECYCLE_NONCE: kLifecycleNonce }, stdio: ['pipe', 'pipe', 'pipe'] });
    let output = '';
    hook.stdout.on('data', (text) => { output += text; });
    hook.stderr.on('data', (text) => { output += text; });
    hook.stdin.end(JSON.stringify({ hook_event_name: 'Stop', session_id: sessionId, turn_id: turnId }));
    return exitOf(hook).then((end) => ({ ...end, output }));
  }

  own(child) {
    this.children.push(child);
    return child;
  }

  // Every process the run started is ended, and the folder removed.
  async dispose() {
    for (const child of this.children) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    }
    await Promise.all(this.children.map(exitOf));
    fs.rmSync(this.directory, { recursive: true, force: true });
  }
}

// A "run_browser" call of a turn of `thread` (the provider takes the thread as the session).
export function runBrowserCall(id, code, thread = 'thread-1') {
  return {
    jsonrpc: '2.0', id, method: 'tools/call',
    params: {
      name: 'run_browser',
      arguments: { code },
      _meta: {
        callId: `call-${id}`, progressToken: id, threadId: thread,
        'x-vaded-turn-metadata': { session_id: thread, thread_id: thread, turn_id: 'turn-1' },
      },
    },
  };
}

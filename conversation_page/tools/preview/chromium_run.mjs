// One run of headless Chromium for the page's tools and tests, in a folder of its own: the profile, and the
// home the browser writes its caches and crash reports into, so that a run leaves nothing in the user's home.
// Chromium's helper processes outlive its main process by a moment and go on writing into the profile, so a
// run ends as a whole: its process group, and the crash reporter (which leaves the group but names the
// folder), are waited for before the folder is removed.
import {spawn} from 'node:child_process';
import {mkdtemp, readdir, readFile, readlink, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {setTimeout as sleep} from 'node:timers/promises';

const endLimitMilliseconds = 30000;      // for the processes to end after each signal
const checkEveryMilliseconds = 50;       // how often the process table is read while they end
const finishLimitMilliseconds = 60000;   // for a run that ends by itself (a dump, a screenshot)

// Whether a task's state in its stat line says it still runs: neither a zombie nor dead. The command name
// in parentheses may hold spaces: the fields follow its last ')'.
const taskRuns = (stat) => !['Z', 'X'].includes(stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3));

// Whether process `pid` still runs: while any of its threads does, since a main thread that has ended leaves
// the process a zombie whose other threads may still be writing.
export async function processRuns(pid) {
  try {
    for (const task of await readdir(`/proc/${pid}/task`)) {
      if (taskRuns(await readFile(`/proc/${pid}/task/${task}/stat`, 'utf8'))) return true;
    }
  } catch (error) {
    if (error.code !== 'ENOENT' && error.code !== 'ESRCH') throw error;
  }
  return false;
}

// Chromium keeps the socket that makes it one instance per profile in a folder of its own in TMPDIR (linked
// from the profile as SingletonSocket) and leaves that folder whenever a signal ends it.
async function removeSocketFolder(profile) {
  const socket = await readlink(path.join(profile, 'SingletonSocket')).catch(() => null);
  const folder = socket === null ? null : path.dirname(socket);
  if (folder !== null && path.basename(folder).startsWith('org.chromium.Chromium.')) {
    await rm(folder, {recursive: true, force: true});
  }
}

export class ChromiumRun {
  #child;
  #folder;
  #output = '';
  #ended;

  // Starts `chromium` with `args` and the run's profile; `stdio` as child_process.spawn takes it.
  static async start(chromium, args, stdio) {
    const folder = await mkdtemp(path.join(tmpdir(), 'page-browser-'));
    // Chromium's settings stay in its memory: GIO's default backend would read the machine's settings (a
    // desktop's proxy among them) and keep a file in the runtime folder.
    const env = {...process.env, GSETTINGS_BACKEND: 'memory', HOME: folder, XDG_CONFIG_HOME: path.join(folder, 'config'),
                 XDG_CACHE_HOME: path.join(folder, 'cache'), XDG_DATA_HOME: path.join(folder, 'data')};
    // A process group of its own (detached), so that its helpers are found and signalled with it.
    const child = spawn(chromium, [`--user-data-dir=${path.join(folder, 'profile')}`, ...args], {stdio, env, detached: true});
    return new ChromiumRun(child, folder);
  }

  constructor(child, folder) {
    this.#child = child;
    this.#folder = folder;
    if (child.stdout) {
      child.stdout.setEncoding('utf8');
      child.stdout.on('data', (chunk) => { this.#output += chunk; });
    }
    // Listened to from the start: a program that cannot be run says so on the next tick.
    this.#ended = new Promise((resolve, reject) => {
      child.once('error', (error) => reject(new Error(`Chromium could not be run: ${error.message}`)));
      child.once('close', (code, signal) => resolve(signal ?? code));
    });
    this.#ended.catch(() => {});  // a run ended by `end` is not asked how
  }

  get child() { return this.#child; }

  // What the run wrote to its standard output, once it ended by itself with status 0.
  async output() {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`Chromium did not finish within ${finishLimitMilliseconds / 1000} s`)),
                         finishLimitMilliseconds);
    });
    const status = await Promise.race([this.#ended, late]).finally(() => clearTimeout(timer));
    if (status !== 0) throw new Error(`Chromium ended with ${typeof status === 'string' ? status : `status ${status}`}`);
    return this.#output;
  }

  // Ends every process of the run (terminated, killed if they outstay the limit) and then removes its folder.
  async end() {
    if (this.#child.pid !== undefined) {
      let left = await this.#endWith('SIGTERM');
      if (left.length) left = await this.#endWith('SIGKILL', left);
      if (left.length) {
        throw new Error(`Chromium's processes ${left.join(', ')} still ran ${2 * endLimitMilliseconds / 1000} s after ` +
                        `they were told to end; ${this.#folder} is left to them`);
      }
    }
    await removeSocketFolder(path.join(this.#folder, 'profile'));
    // The processes are gone; the retries are for a file system slow to let go of what they held.
    await rm(this.#folder, {recursive: true, force: true, maxRetries: 5});
  }

  // Sends `signal` to the run's group and to `others`, then answers the processes still running once all
  // have ended or the limit has passed.
  async #endWith(signal, others = []) {
    for (const pid of [-this.#child.pid, ...others]) {
      try {
        process.kill(pid, signal);
      } catch (error) {
        if (error.code !== 'ESRCH') throw error;
      }
    }
    const end = Date.now() + endLimitMilliseconds;
    for (;;) {
      const left = await this.#running();
      if (!left.length || Date.now() >= end) return left;
      await sleep(checkEveryMilliseconds);
    }
  }

  // The processes of the run that still run: those of its group, and those that name its folder.
  async #running() {
    const found = [];
    for (const name of await readdir('/proc')) {
      if (!/^\d+$/.test(name)) continue;
      try {
        const stat = await readFile(`/proc/${name}/stat`, 'utf8');
        const group = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
        const ours = group === this.#child.pid || (await readFile(`/proc/${name}/cmdline`, 'utf8')).includes(`${this.#folder}/`);
        if (ours && await processRuns(name)) found.push(Number(name));
      } catch (error) {
        // It ended while it was read, or it is another user's.
        if (!['ENOENT', 'ESRCH', 'EACCES'].includes(error.code)) throw error;
      }
    }
    return found;
  }
}

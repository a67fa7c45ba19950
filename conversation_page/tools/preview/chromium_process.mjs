// What the page's tests give the headless Chromium they start, and what they clear up after it.
import {readlink, rm} from 'node:fs/promises';
import path from 'node:path';

// Chromium's settings stay in its memory: GIO's default backend would read the machine's settings (a
// desktop's proxy among them) and keep a file in the runtime folder.
export const chromiumEnvironment = {...process.env, GSETTINGS_BACKEND: 'memory'};

// Chromium keeps the socket that makes it one instance per profile in a folder of its own in TMPDIR
// (linked from the profile as SingletonSocket) and leaves that folder whenever a signal ends it. Called once
// the Chromium of `profile` has ended.
export async function removeSocketFolder(profile) {
  const socket = await readlink(path.join(profile, 'SingletonSocket')).catch(() => null);
  const folder = socket === null ? null : path.dirname(socket);
  if (folder !== null && path.basename(folder).startsWith('org.chromium.Chromium.')) {
    await rm(folder, {recursive: true, force: true});
  }
}

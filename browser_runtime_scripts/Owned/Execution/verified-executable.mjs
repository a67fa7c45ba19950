// A helper program the tool server starts only when it is the very file the application verified: opened
// once without following a link, a regular file no group or other user may write, whose SHA-256 equals
// the digest the application passed. The child runs that open file (/proc/self/fd/N), never the path
// again, so a file replaced after the check is not what runs.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';

import { OwnedRuntimeRefusal } from './owned-runtime-refusal.mjs';

const kBlockBytes = 65_536;
const kDigestPattern = /^[0-9a-f]{64}$/;

function sameFile(a, b) {
  return a.dev === b.dev && a.ino === b.ino && a.size === b.size && a.mtimeNs === b.mtimeNs && a.mode === b.mode;
}

// The SHA-256 of everything the descriptor reads, in blocks.
function digestOf(descriptor) {
  const hash = createHash('sha256');
  const block = Buffer.allocUnsafe(kBlockBytes);
  let position = 0;
  for (let count = fs.readSync(descriptor, block, 0, kBlockBytes, position); count > 0;
       count = fs.readSync(descriptor, block, 0, kBlockBytes, position)) {
    hash.update(block.subarray(0, count));
    position += count;
  }
  return hash.digest('hex');
}

// `role` names the program in refusals ("provider", "lifecycleHelper").
export function openVerifiedExecutable(role, executablePath, expectedSha256) {
  if (typeof executablePath !== 'string' || !path.isAbsolute(executablePath)) {
    throw new OwnedRuntimeRefusal(`${role}PathInvalid`, `the ${role} path "${executablePath}" is not absolute`);
  }
  if (typeof expectedSha256 !== 'string' || !kDigestPattern.test(expectedSha256)) {
    throw new OwnedRuntimeRefusal(`${role}DigestInvalid`,
                                  `the ${role} digest is not 64 lowercase hexadecimal characters`);
  }
  let descriptor;
  try {
    descriptor = fs.openSync(executablePath, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
  } catch (error) {
    throw new OwnedRuntimeRefusal(`${role}Unavailable`, `cannot open ${executablePath}: ${error.code ?? error.message}`);
  }
  try {
    const before = fs.fstatSync(descriptor, { bigint: true });
    if (!before.isFile()) {
      throw new OwnedRuntimeRefusal(`${role}NotRegularFile`, `${executablePath} is not a regular file`);
    }
    if ((before.mode & 0o022n) !== 0n) {
      throw new OwnedRuntimeRefusal(`${role}WritableByOthers`,
                                    `${executablePath} may be written by its group or other users (mode ${
                                        (before.mode & 0o7777n).toString(8)})`);
    }
    if ((before.mode & 0o111n) === 0n) {
      throw new OwnedRuntimeRefusal(`${role}NotExecutable`, `${executablePath} has no execute permission`);
    }
    const sha256 = digestOf(descriptor);
    if (!sameFile(before, fs.fstatSync(descriptor, { bigint: true }))) {
      throw new OwnedRuntimeRefusal(`${role}ChangedDuringRead`, `${executablePath} changed while it was read`);
    }
    if (sha256 !== expectedSha256) {
      throw new OwnedRuntimeRefusal(`${role}DigestMismatch`,
                                    `the SHA-256 of ${executablePath} is ${sha256}, not the expected ${expectedSha256}`);
    }
    return new VerifiedExecutable(role, executablePath, descriptor);
  } catch (error) {
    fs.closeSync(descriptor);
    throw error;
  }
}

export class VerifiedExecutable {
  constructor(role, executablePath, descriptor) {
    this.role = role;
    this.path = executablePath;
    this.descriptor = descriptor;
  }

  // Starts the verified file as a direct child, with exactly `environment`. The descriptor is
  // close-on-exec, so the child keeps no handle on its own file.
  spawn(args, { environment, stderr = 'pipe' }) {
    if (this.descriptor === undefined) throw new Error(`the ${this.role} was closed`);
    return spawn(`/proc/self/fd/${this.descriptor}`, args, {
      argv0: this.path,
      env: environment,
      cwd: '/',
      stdio: ['pipe', 'pipe', stderr],
    });
  }

  close() {
    if (this.descriptor === undefined) return;
    fs.closeSync(this.descriptor);
    this.descriptor = undefined;
  }
}

// The receivers of the agent runtime's Stop hook: for each session this process serves, the lifecycle
// helper in serve mode on R/s-<UUID>.sock, recorded in the registry R/sessions, so that the hook's
// deliver-session finds it. Each "stop" frame is answered with an acknowledgement.
import { createHash, randomUUID } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { encodeFrame, kLifecycleFrameLimit, readFrames } from './json-lines.mjs';
import { OwnedRuntimeRefusal } from './owned-runtime-refusal.mjs';
import { childClosed, collectStderr, endChild } from './child-processes.mjs';

// More sessions than one tool server meets in a life; each receiver is one process.
export const kMaximumSessions = 64;

// The registry's file name of a session: base64url without padding of the SHA-256 of its id, ".json".
export function sessionDescriptorName(sessionId) {
  return `${createHash('sha256').update(sessionId, 'utf8').digest('base64url')}.json`;
}

// Written whole under a fresh name (0600, never over an existing file), then moved to its place.
function writeDescriptor(root, generation, sessionId, socketPath) {
  const target = path.join(root, 'sessions', sessionDescriptorName(sessionId));
  const temporary = path.join(root, 'sessions', `.${randomUUID()}.tmp`);
  const text = JSON.stringify({ version: 1, generation, sessionId, socketPath });
  const flags = fs.constants.O_WRONLY | fs.constants.O_CREAT | fs.constants.O_EXCL | fs.constants.O_NOFOLLOW;
  const descriptor = fs.openSync(temporary, flags, 0o600);
  try {
    fs.writeFileSync(descriptor, text);
    fs.fsyncSync(descriptor);
  } finally {
    fs.closeSync(descriptor);
  }
  try {
    fs.renameSync(temporary, target);
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    throw error;
  }
  return target;
}

class StopReceiver {
  constructor(child, generation, onStop) {
    this.child = child;
    this.generation = generation;
    this.onStop = onStop;
    this.descriptorPath = undefined;
    this.stderr = collectStderr(child);
    child.stdin.on('error', () => {});
    this.ready = new Promise((resolve, reject) => { this.settleReady = { resolve, reject }; });
    this.ready.catch(() => {});
    child.on('error', (error) => this.settleReady.reject(
        new OwnedRuntimeRefusal('stopReceiverStartFailed', `cannot start the serving helper: ${error.message}`)));
    readFrames(child.stdout, kLifecycleFrameLimit, (frame) => this.onFrame(frame), () => {});
    childClosed(child).then(() => this.settleReady.reject(new OwnedRuntimeRefusal(
        'stopReceiverEnded', `the serving helper ended (${this.stderr() || `status ${child.exitCode}`})`)));
  }

  onFrame(frame) {
    if (frame.version !== 1 || frame.generation !== this.generation) return;
    if (frame.kind === 'ready') {
      this.settleReady.resolve();
    } else if (frame.kind === 'stop' && typeof frame.eventId === 'string') {
      this.onStop(frame.event);
      this.child.stdin.write(encodeFrame({
        kind: 'ack', version: 1, generation: this.generation, eventId: frame.eventId, ok: true,
      }));
    }
  }
}

export class SessionStopReceivers {
  // `helper`: the verified lifecycle helper; `root`: the registry root, which holds "sessions".
  constructor({ helper, root, generation, nonce, timeoutMs, onStop = () => {} }) {
    Object.assign(this, { helper, root, generation, nonce, timeoutMs, onStop });
    this.receivers = new Map();
    this.closed = false;
  }

  // A receiver for the session, started and recorded once; later calls wait for the same one.
  ensure(sessionId) {
    if (this.closed) return Promise.reject(new OwnedRuntimeRefusal('stopReceiversClosed', 'the tool server is ending'));
    const known = this.receivers.get(sessionId);
    if (known) return known.recorded;
    if (this.receivers.size >= kMaximumSessions) {
      return Promise.reject(new OwnedRuntimeRefusal('stopReceiverLimit', `${kMaximumSessions} sessions are served`));
    }
    const socketPath = `${this.root}/s-${randomUUID()}.sock`;
    const child = this.helper.spawn(
        ['serve', '--socket', socketPath, '--generation', this.generation, '--trust', 'signed', '--timeout-ms',
         String(this.timeoutMs)],
        { environment: { CORVANE_TALVO_LIFECYCLE_NONCE: this.nonce } });
    const receiver = new StopReceiver(child, this.generation, (event) => this.onStop(sessionId, event));
    receiver.recorded = receiver.ready.then(() => {
      if (this.closed) throw new OwnedRuntimeRefusal('stopReceiversClosed', 'the tool server is ending');
      receiver.descriptorPath = writeDescriptor(this.root, this.generation, sessionId, socketPath);
    });
    this.receivers.set(sessionId, receiver);
    return receiver.recorded;
  }

  // Each record removed first, so no new delivery finds a receiver that is ending; then each receiver's
  // input closed, which ends it in order.
  async closeAll() {
    this.closed = true;
    const receivers = [...this.receivers.values()];
    for (const receiver of receivers) {
      if (receiver.descriptorPath) fs.rmSync(receiver.descriptorPath, { force: true });
    }
    await Promise.all(receivers.map((receiver) => endChild(receiver.child, { graceMs: this.timeoutMs })));
  }
}

// This process's registration with the application's process-lifecycle service, through the lifecycle
// helper in process-guard mode started as this process's direct child (the service admits a helper only
// when its parent is the pinned Node). The guard's standard output carries "registered" (or "rejected"),
// at most one "shutdown" and the final "ack"; this process writes its one "closed" to the guard's input.
import { encodeFrame, kLifecycleFrameLimit, readFrames } from './json-lines.mjs';
import { OwnedRuntimeRefusal } from './owned-runtime-refusal.mjs';
import { childClosed, collectStderr, endChild, within } from './child-processes.mjs';

function describeEnd(child, stderr) {
  const how = child.signalCode !== null ? `signal ${child.signalCode}` : `status ${child.exitCode}`;
  const line = stderr();
  return line ? `${how}, "${line}"` : how;
}

export class ProcessGuard {
  // `helper`: the verified lifecycle helper; `timeoutMs`: the helper's own step limit.
  static async start({ helper, socket, generation, nonce, timeoutMs }) {
    const child = helper.spawn(
        ['process-guard', '--socket', socket, '--generation', generation, '--trust', 'signed', '--timeout-ms',
         String(timeoutMs)],
        { environment: { CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE: nonce } });
    const guard = new ProcessGuard(child, generation, timeoutMs);
    try {
      await guard.registered;
    } catch (error) {
      await endChild(child, { graceMs: 1_000 });
      throw error;
    }
    return guard;
  }

  constructor(child, generation, timeoutMs) {
    this.child = child;
    this.generation = generation;
    this.timeoutMs = timeoutMs;
    this.registrationId = undefined;
    this.shutdownListeners = [];
    this.stderr = collectStderr(child);
    // Its end counts once everything it wrote was read: a last "rejected" is not lost to its exit.
    this.exited = childClosed(child);
    this.registered = new Promise((resolve, reject) => { this.settleRegistration = { resolve, reject }; });
    this.acknowledged = new Promise((resolve) => { this.settleAck = resolve; });
    // Registration is settled only once; a late frame or end then has no effect on it.
    this.registered.catch(() => {});
    child.stdin.on('error', () => {});
    child.on('error', (error) => this.fail('processGuardStartFailed', `cannot start the guard: ${error.message}`));
    readFrames(child.stdout, kLifecycleFrameLimit, (frame) => this.onFrame(frame),
               () => this.fail('processGuardFrameInvalid', 'the guard wrote a line that is no JSON object'));
    this.exited.then(() => {
      this.fail('processGuardEnded', `the guard ended (${describeEnd(child, this.stderr)})`);
      this.settleAck(false);
    });
    const timer = setTimeout(
        () => this.fail('processGuardRegistrationTimedOut', `no registration within ${timeoutMs + 2_000} ms`),
        timeoutMs + 2_000);
    this.registered.finally(() => clearTimeout(timer)).catch(() => {});
  }

  fail(code, detail) {
    this.settleRegistration.reject(new OwnedRuntimeRefusal(code, detail));
  }

  // `listener` runs once when the service asks this process to shut down.
  onShutdown(listener) {
    this.shutdownListeners.push(listener);
  }

  onFrame(frame) {
    const ours = frame.version === 1 && frame.generation === this.generation;
    if (this.registrationId === undefined) {
      if (ours && frame.kind === 'registered' && typeof frame.registrationId === 'string') {
        this.registrationId = frame.registrationId;
        this.settleRegistration.resolve();
      } else if (ours && frame.kind === 'rejected') {
        this.fail('processGuardRejected', `the process-lifecycle service refused the registration (${
            frame.operation}, errno ${frame.errno})`);
      } else {
        this.fail('processGuardFrameInvalid', `unexpected first frame ${JSON.stringify(frame)}`);
      }
      return;
    }
    if (!ours || frame.registrationId !== this.registrationId) return;
    if (frame.kind === 'shutdown') {
      for (const listener of this.shutdownListeners.splice(0)) listener();
    } else if (frame.kind === 'ack') {
      this.settleAck(true);
    }
  }

  // The closing handshake: "closed" to the service, its "ack" back, then the guard's own end. True when
  // the service acknowledged; the guard is ended in any case.
  async close() {
    let acknowledged = false;
    if (this.isRunning() && this.registrationId !== undefined) {
      this.child.stdin.write(encodeFrame({
        version: 1, kind: 'closed', generation: this.generation, registrationId: this.registrationId,
      }));
      acknowledged = (await within(this.acknowledged, this.timeoutMs + 2_000)) && (await this.acknowledged);
    }
    await endChild(this.child, { graceMs: 2_000 });
    return acknowledged;
  }

  isRunning() {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  // Why the guard ended, for a refusal line.
  endDescription() {
    return describeEnd(this.child, this.stderr);
  }
}

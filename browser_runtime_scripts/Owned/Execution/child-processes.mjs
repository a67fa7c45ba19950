// What the tool server needs of its children: their end, their failure line and ending them in order.

const kStderrLimit = 4_096;

// Resolves once the child has exited.
export function childExited(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once('exit', () => resolve()));
}

// Resolves once the child has exited and its output streams are closed, so every line it wrote has been
// read by then. Taken right after the spawn, before the event can have passed.
export function childClosed(child) {
  return new Promise((resolve) => child.once('close', () => resolve()));
}

// True when `promise` settles within the time, false otherwise.
export function within(promise, milliseconds) {
  let timer;
  const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve(false), milliseconds); });
  return Promise.race([promise.then(() => true), timeout]).finally(() => clearTimeout(timer));
}

// Input closed first (the way each of our helpers ends by itself), then SIGTERM, then SIGKILL, each after
// a bounded wait; resolves once the child is reaped.
export async function endChild(child, { graceMs = 5_000, terminateMs = 2_000 } = {}) {
  const exited = childExited(child);
  child.stdin?.end();
  if (await within(exited, graceMs)) return;
  child.kill('SIGTERM');
  if (await within(exited, terminateMs)) return;
  child.kill('SIGKILL');
  await exited;
}

// What the child last wrote on standard error (its failure line), cut to a bound.
export function collectStderr(child) {
  let text = '';
  child.stderr?.on('data', (chunk) => {
    if (text.length < kStderrLimit) text = (text + chunk.toString('utf8')).slice(0, kStderrLimit);
  });
  return () => text.trim();
}

// Ending a child in order: its input closed first (the way each of our helpers ends by itself), then
// SIGTERM, then SIGKILL, each after a bounded wait; it resolves once the child is reaped.

export function childExited(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once('exit', () => resolve()));
}

function within(promise, milliseconds) {
  let timer;
  const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve(false), milliseconds); });
  return Promise.race([promise.then(() => true), timeout]).finally(() => clearTimeout(timer));
}

export async function endChild(child, { graceMs = 5_000, terminateMs = 2_000 } = {}) {
  const exited = childExited(child);
  child.stdin?.end();
  if (await within(exited, graceMs)) return;
  child.kill('SIGTERM');
  if (await within(exited, terminateMs)) return;
  child.kill('SIGKILL');
  await exited;
}

export { within };

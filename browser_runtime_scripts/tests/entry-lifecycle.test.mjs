// One tool server's life against real peers: the staged provider in its MCP mode, the staged lifecycle
// helper in process-guard and serve modes, the stand-in of the application's process-lifecycle service,
// and the helper in the Stop hook's deliver-session mode.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  OwnedRun, descendantsOf, executableOf, exitOf, kProcessNonce, runBrowserCall, stagedProvider, stillRunning,
} from './owned-runtime-fixture.mjs';

// A run with the entry registered and initialized, and its children as they are then.
async function registeredRun(script) {
  const run = new OwnedRun({ script });
  await run.startService();
  run.startEntry();
  const initialized = await run.initialize();
  assert.equal(initialized?.result?.serverInfo?.name, 'corvane_talvo_browser', run.entryError);
  return run;
}

test('the entry registers, relays MCP both ways, receives the Stop hook and ends in order at the end of input',
     async () => {
  const run = await registeredRun({});
  try {
    run.send({ jsonrpc: '2.0', id: 2, method: 'tools/list' });
    const listed = await run.answerTo(2);
    assert.deepEqual(listed.result.tools.map((tool) => tool.name), ['run_browser']);
    run.send(runBrowserCall(3, 'return 1 + 1', 'thread-7'));
    const called = await run.answerTo(3);
    assert.deepEqual(called.result.content, [{ type: 'text', text: '2' }], run.entryError);

    // The registration carries the process nonce; the helper and the provider are the entry's own
    // children, started from the verified files.
    const children = descendantsOf(run.entry.pid);
    const executables = children.map(executableOf);
    assert.ok(executables.includes(stagedProvider), executables.join(','));
    assert.ok(executables.includes(fs.realpathSync(run.helper.helper)), executables.join(','));

    // The turn's Stop hook finds the session's receiver through the registry and is acknowledged.
    const descriptors = fs.readdirSync(path.join(run.root, 'sessions'));
    assert.equal(descriptors.length, 1);
    const descriptor = JSON.parse(fs.readFileSync(path.join(run.root, 'sessions', descriptors[0]), 'utf8'));
    assert.equal(descriptor.sessionId, 'thread-7');
    assert.equal(descriptor.generation, run.generation);
    assert.equal(fs.statSync(path.join(run.root, 'sessions', descriptors[0])).mode & 0o777, 0o600);
    const delivered = await run.deliverStop('thread-7');
    assert.deepEqual(delivered, { code: 0, signal: null, output: '' });
    // Another session has no receiver: its hook has nothing to deliver to.
    assert.deepEqual(await run.deliverStop('thread-8'), { code: 0, signal: null, output: '' });

    run.entry.stdin.end();
    assert.deepEqual(await exitOf(run.entry), { code: 0, signal: null }, run.entryError);
    assert.equal(run.entryError, '');
    assert.deepEqual(await stillRunning(children), []);
    assert.deepEqual(fs.readdirSync(path.join(run.root, 'sessions')), []);
    const frames = await run.receivedFrames();
    assert.deepEqual(frames.map((frame) => frame.kind), ['register', 'closed']);
    assert.equal(frames[0].nonce, kProcessNonce);
    assert.equal(frames[0].generation, run.generation);
    assert.equal(frames[1].registrationId, frames[0].registrationId);
  } finally {
    await run.dispose();
  }
});

test('a shutdown from the service ends the provider, then closes the registration and the entry', async () => {
  const run = await registeredRun({});
  try {
    run.send(runBrowserCall(2, 'return "ready"'));
    assert.equal((await run.answerTo(2)).result.content[0].text, '"ready"');
    const children = descendantsOf(run.entry.pid);
    const provider = children.find((pid) => executableOf(pid) === stagedProvider);
    assert.ok(provider);
    run.service.stdin.write('shutdown\n');
    assert.deepEqual(await exitOf(run.entry), { code: 0, signal: null }, run.entryError);
    assert.equal(run.entryError, '');
    assert.deepEqual(await stillRunning(children), []);
    const frames = await run.receivedFrames();
    assert.deepEqual(frames.map((frame) => frame.kind), ['register', 'closed']);
    // The runtime's channel ends with the provider: nothing more is answered.
    assert.equal(await run.entryOutput.next(1_000), undefined);
  } finally {
    await run.dispose();
  }
});

test('the entry ends its children in order on a signal and when its guard or provider is gone', async (t) => {
  const ends = [
    { name: 'SIGTERM', act: (run) => run.entry.kill('SIGTERM'), code: 0, kinds: ['register', 'closed'], error: '' },
    {
      name: 'the guard killed',
      act: (run, children) => process.kill(children.find((pid) => executableOf(pid) === fs.realpathSync(run.helper.helper)), 'SIGKILL'),
      code: 1,
      kinds: ['register'],
      error: 'corvane-talvo-owned-browser: processGuardEnded: the guard ended (signal SIGKILL)\n',
    },
    {
      name: 'the provider killed',
      act: (run, children) => process.kill(children.find((pid) => executableOf(pid) === stagedProvider), 'SIGKILL'),
      code: 1,
      kinds: ['register', 'closed'],
      error: 'corvane-talvo-owned-browser: providerEnded: the provider ended (signal SIGKILL)\n',
    },
  ];
  for (const end of ends) {
    await t.test(end.name, async () => {
      const run = await registeredRun({});
      try {
        const children = descendantsOf(run.entry.pid);
        end.act(run, children);
        assert.deepEqual(await exitOf(run.entry), { code: end.code, signal: null }, run.entryError);
        assert.equal(run.entryError, end.error);
        assert.deepEqual(await stillRunning(children), []);
        assert.deepEqual((await run.receivedFrames()).map((frame) => frame.kind), end.kinds);
      } finally {
        await run.dispose();
      }
    });
  }
});

test('an entry killed outright leaves no child behind: each ends at the end of its input', async () => {
  const run = await registeredRun({});
  try {
    run.send(runBrowserCall(2, 'return 3', 'thread-5'));
    assert.equal((await run.answerTo(2)).result.content[0].text, '3');
    const children = descendantsOf(run.entry.pid);
    assert.equal(children.length, 3, children.map(executableOf).join(','));  // guard, receiver, provider
    run.entry.kill('SIGKILL');
    assert.deepEqual(await exitOf(run.entry), { code: null, signal: 'SIGKILL' });
    assert.deepEqual(await stillRunning(children, 10_000), []);
  } finally {
    await run.dispose();
  }
});

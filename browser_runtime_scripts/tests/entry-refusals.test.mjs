// The entry refuses to start anything when what the application handed it does not hold: one line on
// standard error with the reason's code, status 1, and no registration attempted.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  OwnedRun, descendantsOf, executableOf, exitOf, ownedScripts, sha256OfFile, stagedProvider,
} from './owned-runtime-fixture.mjs';

// A copy of the staged provider with `mode`, named with its own digest.
function providerCopy(run, mode) {
  const copy = path.join(run.directory, 'provider');
  fs.copyFileSync(stagedProvider, copy);
  fs.chmodSync(copy, mode);
  return { CORVANE_TALVO_BROWSER_PROVIDER_PATH: copy, CORVANE_TALVO_BROWSER_PROVIDER_SHA256: sha256OfFile(copy) };
}

const cases = [
  {
    name: 'a provider digest that is not the file\'s',
    changes: () => ({ CORVANE_TALVO_BROWSER_PROVIDER_SHA256: 'c'.repeat(64) }),
    code: 'providerDigestMismatch',
  },
  {
    name: 'a provider copy others may write',
    changes: (run) => providerCopy(run, 0o775),
    code: 'providerWritableByOthers',
  },
  {
    name: 'a provider copy nobody may run',
    changes: (run) => providerCopy(run, 0o644),
    code: 'providerNotExecutable',
  },
  {
    name: 'a provider path that is a symbolic link',
    changes: (run) => {
      const link = path.join(run.directory, 'provider-link');
      fs.symlinkSync(stagedProvider, link);
      return { CORVANE_TALVO_BROWSER_PROVIDER_PATH: link };
    },
    code: 'providerUnavailable',
  },
  {
    name: 'a provider digest in upper case',
    changes: () => ({ CORVANE_TALVO_BROWSER_PROVIDER_SHA256: sha256OfFile(stagedProvider).toUpperCase() }),
    code: 'providerDigestInvalid',
  },
  {
    name: 'a lifecycle helper digest that is not the file\'s',
    changes: () => ({ CORVANE_TALVO_LIFECYCLE_HELPER_SHA256: 'd'.repeat(64) }),
    code: 'lifecycleHelperDigestMismatch',
  },
  {
    name: 'a backend module other than the packaged one',
    changes: (run) => {
      const other = path.join(run.directory, 'backend.mjs');
      fs.copyFileSync(path.join(ownedScripts, 'Backend/corvane-operator-backend.mjs'), other);
      return { CORVANE_TALVO_BROWSER_BACKEND_MODULE: other };
    },
    code: 'backendModuleUnexpected',
  },
  {
    name: 'no process-lifecycle nonce',
    changes: () => ({ CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE: undefined }),
    code: 'environmentInvalid',
  },
  {
    name: 'another backend kind',
    changes: () => ({ CORVANE_TALVO_BROWSER_BACKEND_KIND: 'other' }),
    code: 'environmentInvalid',
  },
  {
    name: 'a generation in upper case',
    changes: (run) => ({ CORVANE_TALVO_LIFECYCLE_GENERATION: run.generation.toUpperCase() }),
    code: 'environmentInvalid',
  },
];

test('the entry refuses before it registers or starts anything', async (t) => {
  for (const testCase of cases) {
    await t.test(testCase.name, async () => {
      const run = new OwnedRun();
      try {
        await run.startService();
        const entry = run.startEntry(testCase.changes(run));
        const end = await exitOf(entry);
        assert.deepEqual(end, { code: 1, signal: null });
        assert.match(run.entryError, new RegExp(`^corvane-talvo-owned-browser: ${testCase.code}: .+\\n$`));
        assert.deepEqual(await run.receivedFrames(200), []);
      } finally {
        await run.dispose();
      }
    });
  }
});

test('a registration the service rejects ends the entry before the provider starts', async () => {
  const run = new OwnedRun({ script: { reply: 'rejected', operation: 'registerProcessExit', errno: 24 } });
  try {
    await run.startService();
    const entry = run.startEntry();
    const started = [];
    const watch = setInterval(() => started.push(...descendantsOf(entry.pid).map(executableOf)), 5);
    const end = await exitOf(entry);
    clearInterval(watch);
    assert.deepEqual(end, { code: 1, signal: null });
    assert.match(run.entryError, /^corvane-talvo-owned-browser: processGuardRejected: .*registerProcessExit, errno 24/);
    assert.ok(!started.includes(stagedProvider), started.join(','));
    const frames = await run.receivedFrames(200);
    assert.deepEqual(frames.map((frame) => frame.kind), ['register']);
  } finally {
    await run.dispose();
  }
});

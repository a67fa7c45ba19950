import assert from 'node:assert/strict';
import {existsSync} from 'node:fs';
import {mkdtemp, readFile, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {BrowserSession} from '../tools/preview/browser_session.mjs';
import {processRuns} from '../tools/preview/chromium_run.mjs';

const lingeringBrowser = fileURLToPath(new URL('support/lingering_browser.mjs', import.meta.url));
let reports;
before(async () => {
  reports = await mkdtemp(path.join(tmpdir(), 'lingering-browser-'));
  process.env.LINGERING_BROWSER_REPORT = path.join(reports, 'report.json');
});
after(() => rm(reports, {recursive: true, force: true}));

// Chromium's helpers go on writing into the profile for a moment after its main process has ended. A
// browser closed after use, and one that could not be driven, end with all their processes and leave no
// profile; removing the profile while a helper wrote into it failed, and the tests' process never ended.
for (const [name, url, open] of [
  ['closed after use', 'about:blank', async (session) => (await session).close()],
  ['that could not be driven', 'about:refused',
   (session) => assert.rejects(session, /^Error: Page\.navigate: Cannot navigate there$/)],
]) {
  test(`a browser ${name} ends with its lingering helper and leaves no profile`, async () => {
    await open(BrowserSession.open(lingeringBrowser, url));
    const {profile, helper} = JSON.parse(await readFile(process.env.LINGERING_BROWSER_REPORT, 'utf8'));
    assert.equal(await processRuns(helper), false, 'the helper still runs');
    assert.equal(existsSync(profile), false, `the profile ${profile} is left`);
  });
}

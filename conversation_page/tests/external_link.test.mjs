import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';

import {externalLinkAddress} from '../src/markdown/external_link.js';

// The native rule's own cases: the page keeps a link exactly when the native side would open it.
const cases = JSON.parse(readFileSync(new URL('../../app/shared_values/conversation_external_url_cases.json',
                                              import.meta.url), 'utf8'));

test('the page keeps as links exactly the addresses the native side opens', () => {
  assert.ok(cases.length > 0);
  for (const {url, refused} of cases) {
    const address = externalLinkAddress(url);
    if (refused) {
      assert.equal(address, null, `${url} (${refused})`);
    } else {
      assert.notEqual(address, null, url);
      // The address the page hands on, as the engine writes it, passes the rule again.
      assert.equal(externalLinkAddress(address), address, url);
    }
  }
});

test('what is not text is no link', () => {
  for (const value of [undefined, null, 42, '', {}]) assert.equal(externalLinkAddress(value), null);
});

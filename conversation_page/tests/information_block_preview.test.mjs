import assert from 'node:assert/strict';
import {test} from 'node:test';

import {informationBlockFileRequest, informationBlockPreview} from '../src/app/information_block_preview.js';

test('a preview shows the block the native side gave, with data images only', () => {
  const block = {title: 'Plan', markdown: '- step', images: ['data:image/png;base64,AAAA', 'https://example.invalid/a.png', 7,
                                                             'DATA:IMAGE/JPEG;base64,BBBB', 'data:text/html,<p>']};
  assert.deepEqual(informationBlockPreview(block),
                   {title: 'Plan', markdown: '- step', images: ['data:image/png;base64,AAAA', 'DATA:IMAGE/JPEG;base64,BBBB']});
  for (const notABlock of [undefined, null, 'Plan', {title: 'Plan', markdown: '- step'}, {title: 1, markdown: '', images: []},
                           {title: '', markdown: null, images: []}]) {
    assert.equal(informationBlockPreview(notABlock), null, JSON.stringify(notABlock));
  }
});

test('a file request carries the generation and the path, and for the menu the point of the click', () => {
  assert.deepEqual(informationBlockFileRequest('GEN', '/src/app.js:12'), {generation: 'GEN', path: '/src/app.js:12'});
  assert.deepEqual(informationBlockFileRequest('GEN', '/src/app.js', {clientX: 40.5, clientY: -3}),
                   {generation: 'GEN', path: '/src/app.js', action: 'menu', clientX: 40.5, clientY: 0});
});

import assert from 'node:assert/strict';
import {readFile} from 'node:fs/promises';
import path from 'node:path';
import {test} from 'node:test';

import {archiveName, inventoryName, isValidChunkPath, packChunkArchive} from '../tools/chunk_archive.mjs';

// The rules the application's reader holds the inventory to, checked here on what the packer writes.
function checkInventory(inventory, archive) {
  assert.equal(inventory.schemaVersion, 1);
  assert.equal(inventory.archive, archiveName);
  assert.ok(inventory.resources.length >= 1 && inventory.resources.length <= 512);
  assert.ok(archive.length <= 16 * 1024 * 1024);
  let end = 0;
  let previous = '';
  for (const resource of inventory.resources) {
    assert.ok(isValidChunkPath(resource.path), resource.path);
    assert.equal(resource.offset, end);
    assert.ok(resource.length >= 1);
    assert.ok(resource.path > previous, 'strictly ascending paths');
    previous = resource.path;
    end += resource.length;
  }
  assert.equal(end, archive.length);
}

test('chunks are packed back to back in path order', () => {
  const {archive, inventory} = packChunkArchive([
    {name: 'b.js', bytes: Buffer.from('bb')}, {name: 'a-1.js', bytes: Buffer.from('a')}, {name: 'C_2.js', bytes: Buffer.from('ccc')},
  ]);
  checkInventory(inventory, archive);
  assert.deepEqual(inventory.resources.map((resource) => resource.path),
                   ['ConversationWebChunks/C_2.js', 'ConversationWebChunks/a-1.js', 'ConversationWebChunks/b.js']);
  assert.equal(archive.toString(), 'cccabb');
});

test('chunks the reader would refuse are refused when packing', () => {
  const one = (name, bytes = 'x') => ({name, bytes: Buffer.from(bytes)});
  const cases = [
    {name: 'no chunks', chunks: []},
    {name: 'too many', chunks: Array.from({length: 513}, (_, index) => one(`c${index}.js`))},
    {name: 'empty chunk', chunks: [one('a.js', '')]},
    {name: 'twice', chunks: [one('a.js'), one('a.js')]},
    {name: 'slash in the name', chunks: [one('sub/a.js')]},
    {name: 'module extension', chunks: [one('a.mjs')]},
    {name: 'other characters', chunks: [one('a b.js')]},
    {name: 'path too long', chunks: [one(`${'x'.repeat(201 - 'ConversationWebChunks/'.length - 3)}.js`)]},
    {name: 'archive too large', chunks: [one('a.js', 'x'.repeat(16 * 1024 * 1024)), one('b.js')]},
  ];
  for (const {name, chunks} of cases) assert.throws(() => packChunkArchive(chunks), Error, name);
  assert.doesNotThrow(() => packChunkArchive([one(`${'x'.repeat(200 - 'ConversationWebChunks/'.length - 3)}.js`)]));
  assert.doesNotThrow(() => packChunkArchive(Array.from({length: 512}, (_, index) => one(`c${index}.js`))));
});

test('the built page holds its documents and a valid chunk archive', {skip: !process.env.CT_CONVERSATION_PAGE_RESOURCES}, async () => {
  const folder = process.env.CT_CONVERSATION_PAGE_RESOURCES;
  const inventory = JSON.parse(await readFile(path.join(folder, inventoryName), 'utf8'));
  const archive = await readFile(path.join(folder, archiveName));
  checkInventory(inventory, archive);
  const html = await readFile(path.join(folder, 'WayfernConversation.html'), 'utf8');
  const policy = html.match(/http-equiv="Content-Security-Policy" content="([^"]+)"/)?.[1] ?? '';
  assert.match(policy, /frame-src 'none'/);
  assert.match(policy, /default-src 'none'/);
  assert.doesNotMatch(policy, /https?:|'unsafe-inline'|'unsafe-eval'/, 'nothing from the network, no inline code');
  // Images and icons come from the page's archive and the application's own file schemes, nowhere else.
  assert.equal(policy.match(/img-src ([^;]+)/)?.[1], "'self' wayfern-conversation: wayfern-generated-image: " +
               'corvane-talvo-attachment-image: corvane-talvo-attachment-file: corvane-talvo-local-file: data:');
  assert.match(html, /src="WayfernConversation\.js"/);
  // The first script names every chunk it loads, and each is in the archive.
  const script = await readFile(path.join(folder, 'WayfernConversation.js'), 'utf8');
  for (const resource of inventory.resources) assert.ok(script.includes(path.basename(resource.path)), resource.path);
});

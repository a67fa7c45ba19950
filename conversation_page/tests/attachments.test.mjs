import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
  AttachmentTray, answeredSelections, attachmentIconURL, attachmentImageURL, declaredPasteFiles, generatedImageNames,
  isFileMentionPart, isGeneratedImageFileName, localFileIconURL, messageAttachments, messageInput, pastedTextAttachment,
  pathToken,
} from '../src/app/attachments.js';
import {submissionParams} from '../src/app/composer_commands.js';
import {ConversationModel} from '../src/app/conversation_model.js';
import {localFilePath} from '../src/markdown/local_file_link.js';

const image = {id: 'A', kind: 'images', name: 'cat.png', path: '/home/p/cat.png', isDirectory: false};
const file = {id: 'B', kind: 'filesAndFolders', name: 'notes.txt', path: '/home/p/notes.txt', isDirectory: false};
const folder = {id: 'C', kind: 'filesAndFolders', name: 'src', path: '/home/p/src', isDirectory: true};

function decodedToken(token) {
  return Buffer.from(token.replaceAll('-', '+').replaceAll('_', '/'), 'base64').toString('utf8');
}

test('a path token is the URL-safe base64 of the path in UTF-8, without padding, and reads back', () => {
  const cases = ['/a', '/home/p/cat.png', '/tmp/ü ñ/日本語.txt', '/x/?>>~~', '/emoji/🙂.png'];
  for (const path of cases) {
    const token = pathToken(path);
    assert.match(token, /^[A-Za-z0-9_-]+$/, path);
    assert.equal(decodedToken(token), path);
  }
  assert.equal(pathToken('/x/?>>~~'), Buffer.from('/x/?>>~~').toString('base64url'));
  assert.equal(attachmentImageURL('/a'), 'corvane-talvo-attachment-image://media/L2E');
  assert.equal(attachmentIconURL('/a'), 'corvane-talvo-attachment-file://icon/L2E');
  assert.equal(localFileIconURL('/a'), 'corvane-talvo-local-file://icon/L2E');
});

test('only well-formed selections of an answer are kept', () => {
  const answer = {cancelled: false, attachments: [image, {...file, path: 'relative'}, {...file, kind: 'Images'},
                                                  {...folder, isDirectory: 'yes'}, null, folder]};
  assert.deepEqual(answeredSelections(answer), [image, folder]);
  assert.deepEqual(answeredSelections({handled: false, attachments: []}), []);
  assert.deepEqual(answeredSelections(null), []);
});

test('a message carries images and audio by path and files, folders and pasted texts as file mentions', () => {
  const audio = {id: 'D', kind: 'audio', name: 'a.ogg', path: '/home/p/a.ogg', isDirectory: false};
  const pasted = pastedTextAttachment({path: '/home/p/.t/pasted-text/x.txt', characterCount: 6000, preview: 'abc'});
  const mention = (path) => ({type: 'text', text: path, text_elements: [{byteRange: {start: 0, end: Buffer.byteLength(path)}}]});
  assert.deepEqual(messageInput('Look', [image, audio, file, folder, pasted]), [
    {type: 'text', text: 'Look'}, {type: 'localImage', path: image.path}, {type: 'localAudio', path: audio.path},
    mention(file.path), mention(folder.path), mention(pasted.path),
  ]);
  assert.deepEqual(messageInput('', [image]), [{type: 'localImage', path: image.path}]);
  const params = submissionParams('threadTurnStart', {clientUserMessageId: 'm-1', text: 'Hi', attachments: [image]});
  assert.deepEqual(params.input, [{type: 'text', text: 'Hi'}, {type: 'localImage', path: image.path}]);
  // A byte range counts bytes: a path with non-ASCII letters is marked over all of its UTF-8 bytes.
  assert.equal(isFileMentionPart(mention('/tmp/日本.txt')), true);
  assert.equal(isFileMentionPart({type: 'text', text: '/tmp/日本.txt', text_elements: [{byteRange: {start: 0, end: 8}}]}), false);
  assert.equal(isFileMentionPart({type: 'text', text: 'see /tmp/a', text_elements: [{byteRange: {start: 0, end: 10}}]}), false);
});

test('a resumed user message shows its attachments and only its typed text', () => {
  const model = new ConversationModel();
  const content = [...messageInput('Compare these', [image, file]),
                   {type: 'localAudio', path: '/a/b.ogg'}, {type: 'localImage', path: 'relative.png'}];
  model.loadTurns([{id: 't1', items: [{id: 'u1', type: 'userMessage', content}]}]);
  const entry = model.entry('item:u1');
  assert.equal(entry.text, 'Compare these');
  assert.deepEqual(entry.attachments.map(({kind, name, path}) => [kind, name, path]),
                   [['images', 'cat.png', image.path], ['filesAndFolders', 'notes.txt', file.path],
                    ['audio', 'b.ogg', '/a/b.ogg']]);
  assert.deepEqual(messageAttachments('not a list'), []);
});

test('generated images are found by their file name in a tool result and in viewed images', () => {
  const name = 'imagegen-0f8fad5b-d9cb-469f-a165-70867728950e.png';
  const cases = [
    [name, true], ['imagegen-0F8FAD5B-D9CB-469F-A165-70867728950E.png', false],
    ['imagegen-0f8fad5b-d9cb-169f-a165-70867728950e.png', false], [`x${name}`, false], [`${name}.png`, false],
  ];
  for (const [text, expected] of cases) assert.equal(isGeneratedImageFileName(text), expected, text);
  assert.deepEqual(generatedImageNames({content: [{path: `/home/p/generated_images/${name}`}, {again: name}], other: 'x.png'}),
                   [name]);
  const model = new ConversationModel();
  model.loadTurns([{id: 't1', items: [{id: 'v1', type: 'imageView', path: `/h/generated_images/${name}`},
                                      {id: 'v2', type: 'imageView', path: 'relative.png'}]}]);
  assert.deepEqual(model.entry('item:v1').generatedImages, [name]);
  assert.equal(model.entry('item:v2'), undefined);
});

test('a paste declares its files within the native side\'s limits', () => {
  const files = Array.from({length: 40}, (_, index) => ({name: index === 0 ? '' : `f${index}\0.txt`, type: index === 0 ? 'image/png' : '', size: 3}));
  const declared = declaredPasteFiles(files);
  assert.equal(declared.length, 32);
  assert.deepEqual(declared[0], {name: 'pasted.png', mediaType: 'image/png', byteCount: 3});
  assert.equal(declared[1].name, 'f1.txt');
  assert.equal(declaredPasteFiles([{name: 'x'.repeat(2000), type: 'a'.repeat(300), size: -1}])[0].name.length, 1024);
});

test('the tray keeps one chip per path, settles pastes in place and gives ready attachments to a message', () => {
  const tray = new AttachmentTray();
  tray.add([image, file, {...image, id: 'other'}]);
  const pending = tray.addPending('pasting');
  tray.setRequestID(pending, 'r1');
  tray.add([folder]);
  assert.deepEqual(tray.chips.map((chip) => chip.state), ['ready', 'ready', 'pending', 'ready']);
  assert.equal(tray.pending(pending).requestID, 'r1');
  assert.equal(tray.settle(pending, [file, {...file, id: 'X', path: '/new.png'}]), true);
  assert.deepEqual(tray.chips.map((chip) => chip.attachment.path), [image.path, file.path, '/new.png', folder.path]);
  // A pending chip the person removed drops its late answer.
  const cancelled = tray.addPending('pasting');
  assert.equal(tray.remove(cancelled).state, 'pending');
  assert.equal(tray.settle(cancelled, [image]), false);
  const stillPending = tray.addPending('pasting');
  assert.deepEqual(tray.takeReady().map((attachment) => attachment.path), [image.path, file.path, '/new.png', folder.path]);
  assert.deepEqual(tray.chips.map((chip) => chip.key), [stillPending]);
});

test('Markdown links name local files by absolute path or host-less file URL', () => {
  const cases = [
    ['/src/app.js', '/src/app.js'], ['/src/app.js:12:3', '/src/app.js:12:3'], ['/my%20notes.md', '/my notes.md'],
    ['file:///etc/hosts', '/etc/hosts'], ['file://host/etc/hosts', null], ['//host/x', null], ['src/app.js', null],
    ['https://example.test/x', null], ['/bad%zz', null], ['/nul%00', null], [null, null],
  ];
  for (const [href, expected] of cases) assert.equal(localFilePath(href), expected, String(href));
});

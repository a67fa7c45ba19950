import assert from 'node:assert/strict';
import {test} from 'node:test';

import {PageTransport} from '../src/bridge/page_transport.js';

const generation = '6F1C6A3E-2B7D-4C1E-9A55-0D3C5B7E9F10';
const epoch = 'A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D';
const nextEpoch = '11111111-2222-4333-8444-555555555555';

function makeTransport() {
  const messages = [];
  let invalidated = 0;
  const transport = new PageTransport({
    generation, transferEpoch: epoch, onMessage: (message) => messages.push(message),
    onInvalidated: () => { invalidated += 1; },
  });
  return {transport, messages, invalidated: () => invalidated};
}

// The frames the native side makes: the UTF-8 bytes cut every `frameBytes`, each frame base64.
function frames(text, {frameBytes = 147456, transferID = 'T-1', gen = generation, transferEpoch = epoch} = {}) {
  const bytes = Buffer.from(text, 'utf8');
  const count = Math.ceil(bytes.length / frameBytes);
  return Array.from({length: count}, (_, index) => ({
    generation: gen, transferEpoch, transferID, index, count,
    base64: bytes.subarray(index * frameBytes, Math.min(bytes.length, (index + 1) * frameBytes)).toString('base64'),
  }));
}

test('whole deliveries are accepted only for the current document and epoch, as message objects', () => {
  const cases = [
    {name: 'current', args: [generation, epoch, '{"type":"nativeReady","scope":"unbound"}'], accepted: true},
    {name: 'other generation', args: ['00000000-0000-4000-8000-000000000000', epoch, '{"type":"x"}'], accepted: false},
    {name: 'lower-case generation', args: [generation.toLowerCase(), epoch, '{"type":"x"}'], accepted: false},
    {name: 'other epoch', args: [generation, nextEpoch, '{"type":"x"}'], accepted: false},
    {name: 'not JSON', args: [generation, epoch, '{"type":'], accepted: false},
    {name: 'an array', args: [generation, epoch, '[{"type":"x"}]'], accepted: false},
    {name: 'no type', args: [generation, epoch, '{"kind":"x"}'], accepted: false},
    {name: 'an object instead of text', args: [generation, epoch, {type: 'x'}], accepted: false},
  ];
  for (const {name, args, accepted} of cases) {
    const {transport, messages} = makeTransport();
    assert.equal(transport.receiveJSON(...args), accepted, name);
    assert.equal(messages.length, accepted ? 1 : 0, name);
  }
});

test('a framed delivery is joined as bytes, so a character split between frames arrives whole', () => {
  const {transport, messages} = makeTransport();
  // Offset the text so that a four-byte character straddles the first frame boundary.
  const build = (padLength) => JSON.stringify({type: 'deliveryBatch', pad: 'x'.repeat(padLength), mark: '😀', tail: 'é'.repeat(200000)});
  const offset = Buffer.from(build(0)).indexOf(Buffer.from('😀'));
  const text = build(147456 - 2 - offset);
  const boundary = Buffer.from(text).indexOf(Buffer.from('😀'));
  assert.ok(boundary < 147456 && boundary + 4 > 147456, 'the emoji crosses the frame boundary');
  const all = frames(text);
  assert.equal(all.length, Math.ceil(Buffer.byteLength(text) / 147456));
  for (const frame of all) assert.equal(transport.receiveFrame(frame), true);
  assert.equal(messages.length, 1);
  assert.equal(messages[0].mark, '😀');
  assert.equal(messages[0].tail.length, 200000);
  assert.equal(transport.pendingTransfers, 0);
});

test('frames of concurrent transfers interleave; each transfer completes on its own last frame', () => {
  const {transport, messages} = makeTransport();
  const first = frames(JSON.stringify({type: 'a', body: 'x'.repeat(300)}), {frameBytes: 100, transferID: 'first'});
  const second = frames(JSON.stringify({type: 'b', body: 'y'.repeat(150)}), {frameBytes: 100, transferID: 'second'});
  const order = [first[0], second[0], first[1], second[1], first[2], first[3]];
  for (const frame of order) assert.equal(transport.receiveFrame(frame), true);
  assert.deepEqual(messages.map((message) => message.type), ['b', 'a']);
});

test('frames out of step are refused and drop their transfer', () => {
  const text = JSON.stringify({type: 'a', body: 'x'.repeat(300)});
  const cases = [
    {name: 'skipped index', feed: (all) => [all[0], all[2]], refusedAt: 1},
    {name: 'repeated index', feed: (all) => [all[0], all[0]], refusedAt: 1},
    {name: 'starts past zero', feed: (all) => [all[1]], refusedAt: 0},
    {name: 'count changes', feed: (all) => [all[0], {...all[1], count: 5}], refusedAt: 1},
    {name: 'not base64', feed: (all) => [all[0], {...all[1], base64: 'not base64!'}], refusedAt: 1},
    {name: 'stale epoch', feed: (all) => [{...all[0], transferEpoch: nextEpoch}], refusedAt: 0},
    {name: 'index beyond count', feed: (all) => [{...all[0], index: 4}], refusedAt: 0},
  ];
  for (const {name, feed, refusedAt} of cases) {
    const {transport, messages} = makeTransport();
    const sequence = feed(frames(text, {frameBytes: 100}));
    const answers = sequence.map((frame) => transport.receiveFrame(frame));
    assert.equal(answers[refusedAt], false, name);
    assert.equal(messages.length, 0, name);
  }
  // Invalid UTF-8 in the joined bytes is refused rather than decoded with replacement characters.
  const {transport} = makeTransport();
  const broken = Buffer.from([0x7b, 0xff, 0x7d]).toString('base64');
  assert.equal(transport.receiveFrame({generation, transferEpoch: epoch, transferID: 'u', index: 0, count: 1, base64: broken}), false);
});

test('resetTransfers moves to the next epoch only from the current one and drops partial transfers', () => {
  const {transport, messages} = makeTransport();
  const partial = frames(JSON.stringify({type: 'a', body: 'x'.repeat(300)}), {frameBytes: 100});
  assert.equal(transport.receiveFrame(partial[0]), true);
  assert.equal(transport.resetTransfers(generation, nextEpoch, epoch), false, 'wrong current epoch');
  assert.equal(transport.resetTransfers('00000000-0000-4000-8000-000000000000', epoch, nextEpoch), false);
  assert.equal(transport.resetTransfers(generation, epoch, nextEpoch), true);
  assert.equal(transport.pendingTransfers, 0);
  assert.equal(transport.receiveFrame(partial[1]), false, 'old epoch');
  assert.equal(transport.receiveJSON(generation, epoch, '{"type":"x"}'), false);
  assert.equal(transport.receiveJSON(generation, nextEpoch, '{"type":"x"}'), true);
  assert.equal(messages.length, 1);
});

test('an invalidated document refuses everything after it', () => {
  const {transport, invalidated} = makeTransport();
  assert.equal(transport.invalidateDocument(generation, nextEpoch), false);
  assert.equal(transport.invalidateDocument(generation, epoch), true);
  assert.equal(invalidated(), 1);
  assert.equal(transport.receiveJSON(generation, epoch, '{"type":"x"}'), false);
  assert.equal(transport.resetTransfers(generation, epoch, nextEpoch), false);
});

test('a scope transition hands the page the new generation and epoch', () => {
  const {transport, messages} = makeTransport();
  const newGeneration = 'C0FFEE00-0000-4000-8000-000000000001';
  const newEpoch = 'C0FFEE00-0000-4000-8000-000000000002';
  const message = {type: 'scopeTransition', scope: 'thread', generation: newGeneration, transferEpoch: newEpoch};
  assert.equal(transport.receiveJSON(generation, epoch, JSON.stringify(message)), true);
  assert.equal(transport.generation, newGeneration);
  assert.equal(transport.receiveJSON(generation, epoch, '{"type":"x"}'), false);
  assert.equal(transport.receiveJSON(newGeneration, newEpoch, '{"type":"x"}'), true);
  assert.equal(messages.length, 2);
  assert.equal(transport.receiveJSON(newGeneration, newEpoch, '{"type":"scopeTransition","scope":"thread"}'), false,
               'a transition without identifiers');
});

test('a fault while handling a message still accepts the delivery', () => {
  const transport = new PageTransport({generation, transferEpoch: epoch, onMessage: () => { throw new Error('render'); }});
  const original = console.error;
  console.error = () => {};
  try {
    assert.equal(transport.receiveJSON(generation, epoch, '{"type":"x"}'), true);
  } finally {
    console.error = original;
  }
});

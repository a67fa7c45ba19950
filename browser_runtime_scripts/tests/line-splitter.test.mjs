// The relay's reading of the runtime's input: whole lines in order however the chunks fall, and a line
// beyond the limit handed on as raw bytes without being held.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { LineSplitter } from '../Owned/Execution/json-lines.mjs';

async function split(chunks, limit) {
  const seen = [];
  const splitter = new LineSplitter(limit, {
    onLine: (line) => { seen.push(['line', line.toString()]); },
    onOversized: (bytes) => { seen.push(['raw', bytes.toString()]); },
  });
  for (const chunk of chunks) await splitter.feed(Buffer.from(chunk));
  await splitter.end();
  return seen;
}

test('lines are cut at line feeds whatever the chunks', async (t) => {
  const cases = [
    { name: 'two lines in one chunk', chunks: ['a\nb\n'], expected: [['line', 'a'], ['line', 'b']] },
    { name: 'a line across chunks', chunks: ['ab', 'c\nd', '\n'], expected: [['line', 'abc'], ['line', 'd']] },
    { name: 'no final line feed', chunks: ['a\nb'], expected: [['line', 'a'], ['line', 'b']] },
    { name: 'an empty line', chunks: ['\n'], expected: [['line', '']] },
    {
      name: 'a line over the limit passes as raw bytes up to its line feed',
      chunks: ['012345', '6789\nok\n'],
      expected: [['raw', '012345'], ['raw', '6789\n'], ['line', 'ok']],
    },
  ];
  for (const { name, chunks, expected } of cases) {
    await t.test(name, async () => assert.deepEqual(await split(chunks, 4), expected));
  }
});

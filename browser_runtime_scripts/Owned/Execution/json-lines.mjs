// Newline-delimited JSON as the lifecycle helper and the MCP peers speak it: one compact object a line.

// A lifecycle frame's text is shorter than this.
export const kLifecycleFrameLimit = 65_536;

// A frame as one line: compact JSON with its members in name order, then a line feed.
export function encodeFrame(frame) {
  const sorted = Object.fromEntries(Object.entries(frame).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
  return `${JSON.stringify(sorted)}\n`;
}

// The object a line holds, or undefined when it is no JSON object.
export function parseObject(line) {
  try {
    const value = JSON.parse(line);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? value : undefined;
  } catch {
    return undefined;
  }
}

// Cuts a byte stream into lines. A line longer than `limit` is not collected: its bytes are handed on
// as they come (`onOversized`), so one peer cannot make the relay hold an unbounded line.
export class LineSplitter {
  constructor(limit, { onLine, onOversized }) {
    this.limit = limit;
    this.onLine = onLine;
    this.onOversized = onOversized;
    this.pending = [];
    this.pendingBytes = 0;
    this.oversized = false;
  }

  // Every complete line of the chunk, in order, through `onLine` (which may be async).
  async feed(chunk) {
    let start = 0;
    for (let end = chunk.indexOf(0x0a, start); end !== -1; end = chunk.indexOf(0x0a, start)) {
      const piece = chunk.subarray(start, end);
      start = end + 1;
      if (this.oversized) {
        this.oversized = false;
        await this.onOversized(Buffer.concat([piece, Buffer.from('\n')]));
        continue;
      }
      const line = Buffer.concat([...this.pending, piece]);
      this.pending = [];
      this.pendingBytes = 0;
      await this.onLine(line);
    }
    const rest = chunk.subarray(start);
    if (rest.length === 0) return;
    if (this.oversized) return this.onOversized(rest);
    this.pending.push(rest);
    this.pendingBytes += rest.length;
    if (this.pendingBytes > this.limit) {
      const held = Buffer.concat(this.pending);
      this.pending = [];
      this.pendingBytes = 0;
      this.oversized = true;
      await this.onOversized(held);
    }
  }

  // What is left without a line feed at the end of the stream.
  async end() {
    if (this.pendingBytes > 0) await this.onLine(Buffer.concat(this.pending));
    this.pending = [];
    this.pendingBytes = 0;
  }
}

// Calls `onFrame` with each object a readable stream writes, one a line; a line that is no JSON object
// goes to `onInvalid`.
export function readFrames(stream, limit, onFrame, onInvalid) {
  const splitter = new LineSplitter(limit, {
    onLine: (line) => {
      const frame = parseObject(line.toString('utf8'));
      if (frame === undefined) onInvalid(line);
      else onFrame(frame);
    },
    onOversized: (bytes) => onInvalid(bytes),
  });
  stream.on('data', (chunk) => void splitter.feed(chunk));
  stream.on('end', () => void splitter.end());
}

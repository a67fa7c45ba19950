// The MCP channel between the agent runtime (this process's standard input and output) and the
// provider: the runtime's lines go to the provider unchanged and in order, and the provider's lines
// come back unchanged. A tool call first gets its session a Stop-hook receiver, so the hook that follows
// the turn has one to reach.
import { LineSplitter, parseObject } from './json-lines.mjs';

// The provider holds at most this much pending input; a longer line is passed on without being read.
export const kInspectedLineLimit = 1_048_576;

// The session of a "tools/call" request, from its turn metadata, or undefined.
export function toolCallSession(message) {
  if (message?.method !== 'tools/call') return undefined;
  const session = message.params?._meta?.['x-vaded-turn-metadata']?.session_id;
  return typeof session === 'string' && session !== '' ? session : undefined;
}

function written(stream, bytes) {
  if (stream.destroyed || stream.writableEnded) return Promise.resolve();
  return new Promise((resolve) => {
    if (stream.write(bytes)) resolve();
    else stream.once('drain', resolve).once('close', resolve);
  });
}

export class McpRelay {
  // `beforeToolCall(session)` may be async; its failure is reported and the call still goes on.
  constructor({ input, output, provider, beforeToolCall, report }) {
    Object.assign(this, { input, output, provider, beforeToolCall, report });
    provider.stdin.on('error', () => {});
    this.splitter = new LineSplitter(kInspectedLineLimit, {
      onLine: (line) => this.forward(line),
      onOversized: (bytes) => written(this.provider.stdin, bytes),
    });
  }

  async forward(line) {
    const session = toolCallSession(parseObject(line.toString('utf8')));
    if (session !== undefined) {
      try {
        await this.beforeToolCall(session);
      } catch (error) {
        this.report(error);
      }
    }
    await written(this.provider.stdin, Buffer.concat([line, Buffer.from('\n')]));
  }

  // The provider's output relayed as it comes; resolves once the provider closed it.
  relayProviderOutput() {
    return new Promise((resolve) => {
      this.provider.stdout.on('data', (chunk) => {
        if (!this.output.write(chunk)) {
          this.provider.stdout.pause();
          this.output.once('drain', () => this.provider.stdout.resume());
        }
      });
      this.provider.stdout.on('end', resolve);
      this.provider.stdout.on('close', resolve);
    });
  }

  // The runtime's input relayed until it ends or `stop` is called; resolves then.
  async relayRuntimeInput() {
    for await (const chunk of this.input) {
      if (this.stopped) break;
      await this.splitter.feed(chunk);
    }
    if (!this.stopped) await this.splitter.end();
  }

  stop() {
    this.stopped = true;
  }
}

// Why the browser tool server refuses to run or stops: a stable code and what went wrong, written as one
// line on standard error, where the agent runtime keeps its tool server's diagnostics.
export class OwnedRuntimeRefusal extends Error {
  constructor(code, detail) {
    super(`${code}: ${detail}`);
    this.code = code;
    this.detail = detail;
  }
}

export const kRefusalPrefix = 'corvane-talvo-owned-browser';

export function refusalLine(error) {
  if (error instanceof OwnedRuntimeRefusal) return `${kRefusalPrefix}: ${error.code}: ${error.detail}\n`;
  return `${kRefusalPrefix}: unexpectedFailure: ${error?.stack ?? String(error)}\n`;
}

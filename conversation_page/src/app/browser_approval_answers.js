// How a browser approval was answered, as a thread read back keeps it: the approval itself is no item of the
// thread, but a declined or cancelled one ends the browser program, whose result names it by the browser
// server's failure code, with the refused call's method in its evidence. An allowed approval leaves no trace
// of its own there.

import {browserServerName} from './browser_setup.js';

const answers = Object.freeze({
  'browserProgram.actionApprovalDeclined': 'declined',
  'browserProgram.actionApprovalCancelled': 'cancelled',
});

// {operation, answer ("declined" or "cancelled")} of the browser program's call `entry`, or null.
export function storedBrowserApprovalAnswer(entry) {
  if (entry?.server !== browserServerName || entry.tool !== 'run_browser') return null;
  const result = entry.result;
  if (result?.isError !== true || !Array.isArray(result.content)) return null;
  const code = result.content.find((item) => item?.type === 'text' && typeof item.text === 'string')?.text.trim();
  const answer = Object.hasOwn(answers, code ?? '') ? answers[code] : null;
  if (!answer) return null;
  const operation = result.structuredContent?.details?.method;
  return {operation: typeof operation === 'string' ? operation : '', answer};
}

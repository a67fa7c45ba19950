// Short texts for the failure codes the page can meet, in the page's language (`strings.failures`). Unknown
// codes get a general text that still names the code.
import {strings} from './strings.js';

const hasText = (code) => typeof code === 'string' && Object.hasOwn(strings.failures, code);

// The words for `code` when the page has them; nothing for a code it does not know.
export function knownFailureText(code) {
  return hasText(code) ? strings.failures[code] : null;
}

// A request that left and whose answer never came: it may have run, so it is not "not sent".
export function isOutcomeUnknown(code) {
  return typeof code === 'string' && (code.endsWith('OutcomeUnknown') || code === 'pageCommandDeadlineExceeded');
}

export function failureText(code) {
  if (hasText(code)) return strings.failures[code];
  const families = strings.failureFamilies;
  if (typeof code === 'string' && code.startsWith('browserSetup')) return families.browserSetup;
  // The browser integration's own failures: the connection's registration could not be prepared.
  if (typeof code === 'string' && (code.startsWith('corvaneZurirevi') || code.startsWith('nativeMessaging'))) {
    return families.browserConnection;
  }
  if (typeof code === 'string' && code.startsWith('serverError')) return families.serverError;
  return families.unknown(typeof code === 'string' && code ? code : 'unknown');
}

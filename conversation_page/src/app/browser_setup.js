// The browser forms of the application's own browser server, as the page reads them from an MCP
// elicitation: a setup request ("browser_setup"), answered through "browserConnectionSetupResolve", and an
// action approval ("browser_action"), answered like any other form.

import {isOutcomeUnknown} from './failure_texts.js';

export const browserServerName = 'corvane_talvo_browser';
const elicitationMethod = 'mcpServer/elicitation/request';

// How long the page gives each decision: setting up may open the store page and register the connection.
export const setupDeadlineMilliseconds = Object.freeze({
  inspect: 30000, install: 120000, update: 120000, connect: 120000, automatic_connect: 120000,
  cancel: 30000, reconcile: 130000,
});

function metaOf(entry) {
  if (entry?.method !== elicitationMethod) return null;
  const meta = entry.params?._meta;
  return meta && typeof meta === 'object' && !Array.isArray(meta) ? meta : null;
}

// "browser_setup", "browser_action" or null for any other request. Only our browser server's forms get its
// cards: another server's form that calls itself one is shown as the plain form it is. An approval must
// ask for exactly the one confirmation its Allow answers.
export function browserFormKind(entry) {
  const kind = metaOf(entry)?.corvane_talvo_interaction_kind;
  if (entry.params?.serverName !== browserServerName) return null;
  if (kind === 'browser_setup') return kind;
  const properties = entry.params?.requestedSchema?.properties;
  const asksConfirmation = properties && typeof properties === 'object' && Object.keys(properties).length === 1 &&
      properties.confirmation?.type === 'boolean';
  return kind === 'browser_action' && asksConfirmation ? kind : null;
}

// What the page needs of a setup request: whether it asks the person, which browser it is about and what the
// browser server last saw of the extension.
export function setupRequestOf(entry) {
  const meta = metaOf(entry) ?? {};
  const installation = installationOf(meta.extension_installation);
  return {
    userInteraction: meta.user_interaction !== false,
    sourceChrome: meta.target_scope === 'source_chrome',
    installation,
  };
}

const statuses = new Set(['unknown', 'missing', 'reinstall_required', 'update_required', 'disabled', 'installed']);

// An installation {status, profile, version, reason}; an unknown or missing status reads as "unknown".
export function installationOf(value) {
  const text = (name) => (typeof value?.[name] === 'string' ? value[name] : '');
  const status = statuses.has(value?.status) ? value.status : 'unknown';
  return {status, profile: text('profile'), version: text('version'), reason: text('reason')};
}

// The decisions a person is offered for an installation status, the first the main one. Install and update
// open the extension's store page; connect only registers the connection.
const offers = Object.freeze({
  missing: ['install'],
  reinstall_required: ['install'],
  update_required: ['update'],
  disabled: ['connect'],
  installed: ['connect'],
  unknown: ['connect', 'install'],
});

export function offeredDecisions(status) {
  return offers[status] ?? offers.unknown;
}

// Whether the page connects by itself, without asking: a request that asks nobody always; one that asks the
// person when it comes from a browser window whose extension is there, as the bus then allows.
export function connectsAutomatically(request, installation) {
  if (!request.userInteraction) return true;
  return request.sourceChrome && (installation?.status === 'installed' || installation?.status === 'disabled');
}

// An automatic connection of a request that asks nobody and whose outcome stays open (its one attempt was
// used by a page before a reload, or its answer never came) is settled with "reconcile".
export function needsReconciliation(request, failureCode) {
  return !request.userInteraction &&
      (failureCode === 'browserSetupAutomaticConnectionUnavailable' || isOutcomeUnknown(failureCode));
}

// What an answered setup came to: "prepared" (the answer says only that the connection was prepared),
// "connected" (the browser server has since acted through it), "notConnected" (the server asked for another
// setup first: no connection came of this one), "declined" (the agent was sent the setup's failure),
// "cancel" or "reconcile".
export function answeredOutcome(setup) {
  if (setup.decision === 'cancel' || setup.decision === 'reconcile') return setup.decision;
  if (setup.declined) return 'declined';
  if (setup.connected === false) return 'notConnected';
  return setup.connected ? 'connected' : 'prepared';
}

// Whether a setup carried out while `lastKey` was the last entry in `order` ended connected, from the entries
// that arrived after it: true once a browser action of our server came, as the server binds an action to a
// tab it read through the connection; false once another setup request came first, as the server asks again
// when no connection came; null while neither has.
export function connectionAfter(order, entryOf, lastKey) {
  for (let index = order.indexOf(lastKey) + 1; index > 0 && index < order.length; index += 1) {
    const kind = browserFormKind(entryOf(order[index]));
    if (kind === 'browser_action') return true;
    if (kind === 'browser_setup') return false;
  }
  return null;
}

// The own name of the browser the thread's latest answered setup connected, from the page's entries in
// order; "" when that setup did not connect or named no browser, or none was answered on this page.
export function connectedBrowser(entries) {
  const answered = entries.findLast((entry) => entry?.setup?.phase === 'answered');
  if (!answered || answeredOutcome(answered.setup) !== 'connected') return '';
  return typeof answered.setup.browser === 'string' ? answered.setup.browser : '';
}

// Whether the card says what the extension's installation is: while the person chooses, and while a decision
// runs once the status is known. Before the inspection it is not known yet, and once answered it is past.
export function showsInstallation(setup) {
  return setup.phase === 'choosing' || (setup.phase === 'working' && setup.installation.status !== 'unknown');
}

export function setupResolveParams(entry, decision) {
  return {requestID: entry.requestID, operationDigest: entry.operationDigest, decision};
}

// The answers of an action approval: Allow confirms it, Decline declines without content.
export function browserActionResult(decision) {
  return decision === 'accept' ? {action: 'accept', content: {confirmation: true}} : {action: 'decline'};
}

// The approval's own question ("Allow navigation?"), from the form's one field.
export function browserActionTitle(entry) {
  const title = entry?.params?.requestedSchema?.properties?.confirmation?.title;
  return typeof title === 'string' && title.trim() ? title : '';
}

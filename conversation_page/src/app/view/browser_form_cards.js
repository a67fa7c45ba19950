import {browserActionFacts, browserActionSentence} from '../browser_action_facts.js';
import {answeredOutcome, browserActionTitle, offeredDecisions, setupRequestOf, showsInstallation} from '../browser_setup.js';
import {failureText} from '../failure_texts.js';
import {strings} from '../strings.js';
import {h} from './dom.js';

// The cards of the application's own browser server: its setup request, and its approval of one action on a
// page. A setup card leaves the timeline once its request resolved.

function installationLine(installation) {
  const texts = strings.browserSetup;
  const facts = [installation.profile ? texts.profile(installation.profile) : null,
                 installation.version ? texts.version(installation.version) : null].filter(Boolean);
  return h('div', {class: 'setup-installation', dataset: {status: installation.status}},
           h('span', {dir: 'auto'}, texts.statuses[installation.status]),
           facts.length ? h('span', {class: 'setup-facts', dir: 'auto'}, facts.join(' · ')) : null);
}

const connects = new Set(['connect', 'automatic_connect']);

// What the card is doing or what the answer came to, naming the browser where the page knows it.
function setupProgress(setup) {
  const texts = strings.browserSetup;
  const browser = setup.browser ?? '';
  if (setup.phase === 'inspecting') return texts.checking;
  if (setup.phase === 'working') {
    return browser && connects.has(setup.decision) ? texts.named.connecting(browser) : texts.working[setup.decision] ?? '';
  }
  if (setup.phase === 'answered') {
    const outcome = answeredOutcome(setup);
    const named = browser ? {connected: texts.named.connected, prepared: texts.named.prepared,
                             notConnected: texts.named.notConnected}[outcome] : null;
    return named ? named(browser) : texts.answered[outcome];
  }
  return '';
}

function setupActions(entry, setup, request, context) {
  if (setup.phase === 'answered') return null;
  const choosing = setup.phase === 'choosing';
  // A request that asks nobody is never answered by a person's setup decision; it can only be cancelled.
  const decisions = choosing && request.userInteraction ? offeredDecisions(setup.installation.status) : [];
  const buttons = decisions.map((decision, index) =>
      h('button', {type: 'button', class: `button ${index === 0 ? 'primary' : ''}`, dataset: {decision},
                   onclick: () => context.decideBrowserSetup(entry, decision)}, strings.browserSetup.decisions[decision]));
  buttons.push(h('button', {type: 'button', class: 'button quiet', dataset: {decision: 'cancel'},
                            disabled: setup.phase === 'working',
                            onclick: () => context.decideBrowserSetup(entry, 'cancel')}, strings.browserSetup.decisions.cancel));
  return h('div', {class: 'request-actions'}, buttons);
}

// The card says one state: what it is doing, what it found, or what the answer came to. Why the task asks is
// said only while the person may still be asked; once answered it would contradict the outcome.
export function browserSetupCard(entry, context) {
  if (entry.state === 'resolved') return null;
  const request = setupRequestOf(entry);
  const setup = entry.setup ?? {phase: 'inspecting', installation: request.installation, decision: null, failureCode: null};
  const progress = setupProgress(setup);
  const busy = setup.phase === 'inspecting' || setup.phase === 'working';
  const reason = setup.phase === 'answered' ? null :
      request.userInteraction ? strings.browserSetup.reasons.asksPerson : strings.browserSetup.reasons.automatic;
  const title = setup.browser ? strings.browserSetup.named.title(setup.browser) : strings.browserSetup.title;
  return h('div', {class: `request browser-setup ${busy ? 'is-working' : ''}`, role: 'group', tabindex: '-1',
                   'aria-label': title, 'aria-busy': busy ? 'true' : 'false'},
           h('div', {class: 'request-title', dir: 'auto'}, title),
           reason ? h('p', {class: 'request-reason', dir: 'auto'}, reason) : null,
           showsInstallation(setup) ? installationLine(setup.installation) : null,
           h('div', {class: 'setup-progress', role: 'status', dir: 'auto'}, progress),
           setup.failureCode ? h('div', {class: 'inline-error', role: 'alert'}, failureText(setup.failureCode)) : null,
           setupActions(entry, setup, request, context));
}

function factList(presentation) {
  const rows = browserActionFacts(presentation, strings.browserAction);
  if (rows.length === 0) return null;
  return h('dl', {class: 'action-presentation', 'aria-label': strings.browserAction.details},
           rows.map((row) => [h('dt', {}, row.label),
                              h('dd', {}, h('bdi', {dir: row.ltr ? 'ltr' : 'auto'}, row.value))]));
}

// The browser server asks its question in English: a page in another language asks in its own words.
const browserServerLanguage = 'en';

export function browserActionCard(entry, context) {
  const asked = strings.language === browserServerLanguage ? browserActionTitle(entry) : '';
  const title = asked || strings.browserAction.title;
  if (entry.state === 'answered' || entry.state === 'resolved') {
    const outcome = entry.decision === 'accept' ? strings.decided.accept : entry.decision === 'decline' ?
        strings.browserAction.declined : strings.resolvedElsewhere;
    return h('div', {class: 'request is-settled'}, h('span', {class: 'request-title', dir: 'auto'}, title),
             h('span', {class: 'badge', dir: 'auto'}, outcome));
  }
  const meta = entry.params?._meta;
  // An operation the page has no words for keeps the request's own message.
  const sentence = browserActionSentence(meta?.operation, meta?.presentation, strings.browserAction,
                                         context.connectedBrowser?.() ?? '') ??
      (typeof entry.params?.message === 'string' ? entry.params.message : '');
  const sending = entry.state === 'sending';
  const button = (decision, label, extra) => h('button', {type: 'button', class: `button ${extra}`, disabled: sending,
                                                          dataset: {decision},
                                                          onclick: () => context.answerBrowserAction(entry, decision)}, label);
  return h('div', {class: `request browser-action ${sending ? 'is-sending' : ''}`, role: 'group', 'aria-label': title},
           h('div', {class: 'request-title', dir: 'auto'}, title),
           sentence ? h('p', {class: 'request-reason action-message', dir: 'auto'}, sentence) : null,
           factList(meta?.presentation),
           entry.failureCode ? h('div', {class: 'inline-error', role: 'alert'}, failureText(entry.failureCode)) : null,
           h('div', {class: 'request-actions'}, button('accept', strings.browserAction.allow, 'primary'),
             button('decline', strings.browserAction.decline, '')));
}

import {attachmentImageURL, isGeneratedImageFileName} from '../attachments.js';
import {browserActionSentence} from '../browser_action_facts.js';
import {storedBrowserApprovalAnswer} from '../browser_approval_answers.js';
import {browserServerName} from '../browser_setup.js';
import {failureText} from '../failure_texts.js';
import {strings} from '../strings.js';
import {toolSummary} from '../tool_summaries.js';
import {attachmentList, generatedImageFigure} from './attachment_views.js';
import {h} from './dom.js';
import {changeKindText, turnChangesCard} from './git_changes_view.js';
import {requestCard} from './request_card.js';

// One timeline entry as elements. Entries are redrawn whole when they change; only agent messages carry
// Markdown, which the markdown chunk renders and sanitises.

function statusBadge(status) {
  if (status === 'inProgress') return h('span', {class: 'badge badge-running'}, strings.running);
  // A declined item is an approval the person denied, also in a thread read back later.
  if (status === 'failed' || status === 'declined') return h('span', {class: 'badge badge-failed', dir: 'auto'}, strings.itemStatuses[status]);
  return null;
}

function jsonText(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  try {
    return JSON.stringify(value, null, 2);
  } catch {
    return String(value);
  }
}

function disclosure(className, summary, body, open = false) {
  return h('details', {class: className, open}, h('summary', {}, summary), body);
}

function userMessage(entry, context) {
  const state = entry.state === 'sending' ? strings.sending : entry.state === 'queued' ? strings.queued :
      entry.state === 'failed' ? `${strings.notSent}: ${failureText(entry.failureCode)}` :
      entry.state === 'unconfirmed' ? failureText(entry.failureCode) : null;
  return [
    attachmentList(entry.attachments, {onOpen: (attachment) => context.openAttachment(attachment)}),
    entry.text ? h('div', {class: 'bubble', dir: 'auto'}, entry.text) : null,
    state ? h('div', {class: `message-state ${entry.state === 'failed' ? 'is-error' : ''}`}, state) : null,
  ];
}

// Where the streaming cursor goes: the end of the last line of text, not a line of its own.
function streamingEnd(body) {
  let target = body;
  while (target.lastElementChild && /^(P|UL|OL|LI|BLOCKQUOTE|H[1-6])$/.test(target.lastElementChild.tagName)) {
    target = target.lastElementChild;
  }
  return target;
}

function agentMessage(entry, context) {
  const body = h('div', {class: 'markdown', dir: 'auto'});
  const fragment = context.renderMarkdown(entry.text);
  if (fragment) {
    body.append(fragment);
  } else {
    body.classList.add('is-plain');
    body.textContent = entry.text;
  }
  if (entry.streaming) streamingEnd(body).append(h('span', {class: 'cursor', 'aria-hidden': 'true'}));
  return [body, entry.rating ? context.ratingControl?.(entry) : null];
}

function reasoning(entry) {
  const text = entry.text.trim();
  return disclosure('reasoning', h('span', {dir: 'auto'}, entry.streaming ? strings.thinking : strings.reasoning),
                    h('div', {class: 'reasoning-text', dir: 'auto'}, text), entry.streaming);
}

function command(entry) {
  const summary = h('span', {class: 'tool-summary'}, h('span', {class: 'tool-icon', 'aria-hidden': 'true'}, '›_'),
                    h('code', {class: 'command-line'}, entry.command || strings.command),
                    entry.exitCode !== null ? h('span', {class: `badge ${entry.exitCode === 0 ? 'badge-ok' : 'badge-failed'}`},
                                                strings.exitCode(entry.exitCode)) : statusBadge(entry.status));
  const body = h('div', {class: 'tool-body'}, entry.cwd ? h('div', {class: 'tool-meta'}, h('bdi', {dir: 'ltr'}, entry.cwd)) : null,
                 entry.output ? h('pre', {class: 'output'}, entry.output) : null);
  return disclosure('tool command', summary, body, entry.status === 'inProgress');
}

function fileChange(entry) {
  const summary = h('span', {class: 'tool-summary'}, h('span', {class: 'tool-icon', 'aria-hidden': 'true'}, '±'),
                    h('span', {}, strings.fileChanges(entry.changes.length)), statusBadge(entry.status));
  const list = h('ul', {class: 'file-list'}, entry.changes.map((change) =>
      h('li', {}, h('span', {class: `change-kind change-${change.kind}`}, changeKindText(change.kind)),
        h('code', {}, change.path))));
  return disclosure('tool file-change', summary, list, true);
}

function generatedImages(entry, context) {
  if (!entry.generatedImages?.length) return null;
  return h('div', {class: 'generated-images'},
           entry.generatedImages.map((name) => generatedImageFigure(name, context.revealGeneratedImage)));
}

// An image the agent looked at; one it generated is shown from the generated images, with its reveal action.
function image(entry, context) {
  const name = entry.path.split('/').pop();
  if (isGeneratedImageFileName(name)) return generatedImages(entry, context);
  return h('figure', {class: 'viewed-image'}, h('img', {src: attachmentImageURL(entry.path), alt: name}),
           h('figcaption', {}, h('bdi', {dir: 'ltr'}, entry.path)));
}

// An MCP call the runtime could not carry out (its server stopped, say) is said in words beside the
// call, with how to start the server again: the person would not find it inside the folded call.
function mcpCallFailure(entry) {
  if (!entry.server || !entry.error) return null;
  const what = entry.server === browserServerName ? strings.mcpCallFailed.browser :
                                                       strings.mcpCallFailed.server(entry.server);
  return h('div', {class: 'tool-failure', role: 'alert'},
           h('p', {dir: 'auto'}, what, ' ', strings.mcpCallFailed.cause(entry.error)),
           h('p', {dir: 'auto'}, strings.mcpCallFailed.restart));
}

// The browser approval that ended a program, as the call's result tells it: how the person answered and the
// action in the approval card's words.
function answeredBrowserApproval(stored) {
  if (!stored) return null;
  const texts = strings.browserAction;
  return h('div', {class: 'tool-approval', dir: 'auto'},
           texts.answers[stored.answer](browserActionSentence(stored.operation, {}, texts)));
}

const toolIcons = {browser: '◎', desktop: '▭', web: '⌕', image: '◩'};

// What the call did, where and with what result, in words; the raw arguments and result behind "Details". The
// approval that ended it says why it stopped in place of its failure code.
function toolReading(summary, failure, approval) {
  const texts = strings.tools;
  const places = summary.places.map((place) => texts.page(place.title, place.address));
  return h('div', {class: 'tool-reading'},
           summary.action ? h('div', {class: 'tool-action', dir: 'auto'}, summary.action) : null,
           places.length ? h('div', {class: 'tool-places'}, h('span', {class: 'tool-label'}, texts.pages),
                             places.map((place) => h('bdi', {class: 'tool-place', dir: 'auto'}, place))) : null,
           summary.result ? h('div', {class: 'tool-result', dir: 'auto'}, summary.result) : null,
           summary.downloads.length ? h('div', {class: 'tool-places'}, h('span', {class: 'tool-label'}, texts.downloads),
                                        summary.downloads.map((name) => h('bdi', {class: 'tool-place', dir: 'auto'}, name))) : null,
           summary.images ? h('div', {class: 'tool-meta'}, texts.images(summary.images)) : null,
           summary.problem && !failure && !approval ? h('div', {class: 'inline-error', dir: 'auto'}, texts.failed(summary.problem)) : null,
           approval);
}

function tool(entry, context) {
  const summary = toolSummary(entry, strings.tools);
  // A program that stopped at a step the person declined did what they asked: no failure.
  const stored = storedBrowserApprovalAnswer(entry);
  const heading = h('div', {class: 'tool-summary'},
                    h('span', {class: 'tool-icon', 'aria-hidden': 'true'}, toolIcons[summary.kind] ?? '⚙'),
                    h('span', {class: 'tool-name', dir: 'auto'}, summary.name), stored ? null : statusBadge(entry.status));
  const raw = h('div', {class: 'tool-body'},
                entry.arguments !== null ? [h('div', {class: 'tool-meta'}, strings.toolArguments),
                                            h('pre', {class: 'output', dir: 'ltr'}, jsonText(entry.arguments))] : null,
                entry.result !== null ? [h('div', {class: 'tool-meta'}, strings.toolResult),
                                         h('pre', {class: 'output', dir: 'ltr'}, jsonText(entry.result))] : null);
  const failure = mcpCallFailure(entry);
  const approval = answeredBrowserApproval(stored);
  const hasRaw = entry.arguments !== null || entry.result !== null;
  return [h('div', {class: 'tool tool-call'}, heading, toolReading(summary, failure, approval),
            hasRaw ? disclosure('tool-details', strings.tools.details, raw, false) : null),
          failure, generatedImages(entry, context)];
}

function search(entry) {
  return h('div', {class: 'tool-line'}, h('span', {class: 'tool-icon', 'aria-hidden': 'true'}, '⌕'),
           h('span', {}, strings.search), h('span', {class: 'search-query', dir: 'auto'}, entry.query), statusBadge(entry.status));
}

function plan(entry) {
  return h('div', {class: 'plan'}, h('div', {class: 'plan-title'}, strings.plan),
           entry.explanation ? h('p', {class: 'plan-explanation', dir: 'auto'}, entry.explanation) : null,
           h('ol', {class: 'plan-steps'}, entry.steps.map((step) =>
               h('li', {class: `step step-${step.status}`}, h('span', {class: 'step-mark', 'aria-hidden': 'true'}),
                 h('span', {dir: 'auto'}, step.step)))));
}

function error(entry) {
  const text = entry.code ? strings.routingFailure(entry.code) : entry.message || strings.error;
  return h('div', {class: 'error-card', role: 'alert'}, h('span', {class: 'error-mark', 'aria-hidden': 'true'}, '!'),
           h('span', {dir: 'auto'}, text), entry.willRetry ? h('span', {class: 'badge'}, strings.retrying) : null);
}

function notice(entry) {
  return h('div', {class: 'notice'}, entry.notice === 'interrupted' ? strings.interrupted : strings.reconnected);
}

const renderers = {
  user: userMessage, agent: agentMessage, reasoning, command, fileChange, tool, image, search, plan, error, notice,
  request: requestCard, turnChanges: turnChangesCard,
};

export function renderEntry(entry, context) {
  const element = h('article', {class: `entry entry-${entry.kind}`, dataset: {key: entry.key}});
  element.append(...[renderers[entry.kind]?.(entry, context)].flat().filter(Boolean));
  return element;
}

// Focus inside a redrawn entry stays with the control of the same decision, or else goes to the entry's
// card, so that a person working with the keyboard is not sent back to the top of the page. A control that
// left with the redraw (its decision is being carried out) gets the focus back when it returns.
function keepFocus(element, redraw) {
  const focused = element.contains(document.activeElement) ? document.activeElement : null;
  const decision = focused ? focused.dataset.decision ?? element.dataset.focusedDecision : undefined;
  redraw();
  if (!focused || element.contains(document.activeElement)) return;
  const again = decision ? element.querySelector(`[data-decision="${CSS.escape(decision)}"]:not([disabled])`) : null;
  if (again) {
    delete element.dataset.focusedDecision;
    again.focus({preventScroll: true});
    return;
  }
  if (decision) element.dataset.focusedDecision = decision;
  element.querySelector('[tabindex="-1"]')?.focus({preventScroll: true});
}

// An entry drawn again in the page's new language keeps what the person typed or picked in its forms (a
// question's answer, a tool's fields), field by field name; a radio button or a checkbox by its value too.
export function relabelEntry(element, entry, context) {
  const fields = (root) => [...root.querySelectorAll('input[name], textarea[name], select[name]')];
  const kept = fields(element).map((field) => ({name: field.name, value: field.value, checked: field.checked,
                                                checkable: field.type === 'checkbox' || field.type === 'radio'}));
  redrawEntry(element, entry, context);
  for (const field of fields(element)) {
    const before = kept.find((each) => each.name === field.name && (!each.checkable || each.value === field.value));
    if (!before) continue;
    if (before.checkable) field.checked = before.checked; else field.value = before.value;
  }
}

// An entry's own disclosure: its whole body, or a tool call's details.
const disclosures = ':scope > details, :scope > .tool-call > details';

export function redrawEntry(element, entry, context) {
  // Keep a disclosure the person opened or closed as they left it.
  const details = element.querySelector(disclosures);
  const wasOpen = details ? details.open : null;
  keepFocus(element, () => element.replaceChildren(...[renderers[entry.kind]?.(entry, context)].flat().filter(Boolean)));
  const redrawnDetails = element.querySelector(disclosures);
  if (redrawnDetails && wasOpen !== null && !entry.streaming && entry.status !== 'inProgress') {
    redrawnDetails.open = wasOpen;
  }
}

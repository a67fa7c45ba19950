// The conversation as the page shows it: an ordered list of entries (messages, reasoning, tool calls, plans,
// errors, requests for the user) built from the runtime's notifications and server requests as they stream
// in. It holds no DOM; `takeChanges` tells the view which entries to redraw.

import {generatedImageNames, isFileMentionPart, messageAttachments} from './attachments.js';
import {isOutcomeUnknown} from './failure_texts.js';
import {fileChangesOf} from './git_changes.js';
import {browserFormKind} from './browser_setup.js';
import {isRatableAnswer, ratingTarget} from './response_rating.js';

const maximumCommandOutputLength = 262144;

function textOf(value) {
  return typeof value === 'string' ? value : '';
}

// The block the application appends to every sent message, telling the model when it was sent; the person
// never typed it.
const submissionTimePlaceholder = 'Corvane Talvo message submission time v1';

export function isSubmissionTimePart(part) {
  return Array.isArray(part.text_elements) &&
      part.text_elements.some((element) => element?.placeholder === submissionTimePlaceholder);
}

function userTextOf(item) {
  if (typeof item.text === 'string') return item.text;
  if (!Array.isArray(item.content)) return '';
  return item.content.filter((part) => part && part.type === 'text' && typeof part.text === 'string' &&
                                       !isSubmissionTimePart(part) && !isFileMentionPart(part))
      .map((part) => part.text).join('\n');
}

function summaryOf(item) {
  const summary = Array.isArray(item.summary) ? item.summary : [];
  return summary.map((part) => (typeof part === 'string' ? part : textOf(part?.text))).filter(Boolean).join('\n\n');
}

function commandTextOf(command) {
  if (Array.isArray(command)) return command.filter((part) => typeof part === 'string').join(' ');
  return textOf(command);
}

function requestKey(requestID) {
  return `request:${typeof requestID}:${requestID}`;
}

// What an answer given in another view of the thread can have decided, as the application names it.
const settledDecisions = new Set(['accept', 'acceptForSession', 'decline', 'cancel']);

function isRequestID(value) {
  return (typeof value === 'string' && value.length > 0) || Number.isSafeInteger(value);
}

// Keeps the end of a long command output: the latest lines matter most while it runs.
function appendBounded(existing, addition) {
  const joined = existing + addition;
  return joined.length <= maximumCommandOutputLength ? joined : joined.slice(joined.length - maximumCommandOutputLength);
}

// The first line of a text that holds more than white space, trimmed; lines end at any line or paragraph
// separator. Empty when there is none.
function firstTextLine(text) {
  if (typeof text !== 'string') return '';
  return text.split(/\r\n|[\n\r\u0085\u2028\u2029]/).map((line) => line.trim()).find((line) => line !== '') ?? '';
}

// A thread's title as the history lists it: its name when not empty, else the first line of its preview.
export function threadTitle(thread) {
  if (!thread || typeof thread !== 'object') return '';
  return textOf(thread.name) || firstTextLine(thread.preview);
}

// A tool call as an entry: where the tool comes from, its name, arguments and result, kept raw for the
// entry's details; the summary a person reads is made from them when it is drawn.
function toolEntry(base, item, origin, result) {
  return {
    ...base, kind: 'tool', server: '', namespace: '', ...origin, tool: textOf(item.tool), arguments: item.arguments ?? null,
    result, error: textOf(item.error?.message), generatedImages: generatedImageNames(result),
  };
}

export class ConversationModel {
  scope = 'unbound';
  threadId = null;
  // The title the header shows: the thread's name or preview once known; until then, in a new conversation,
  // the first line of the first message that started its thread. Empty while nothing says it.
  title = '';
  #titleFromThread = false;
  runtime = 'connecting';
  activeTurnId = null;
  // The thread's working directory, against which the runtime's relative file paths are read.
  workspace = null;
  banner = null;
  turnCount = 0;
  #entries = new Map();
  #order = [];
  #aliases = new Map();
  // Local messages the runtime's copy has already taken the place of.
  #matchedLocals = new Set();
  #changed = new Set();
  #headerChanged = true;
  #orderChanged = false;
  // Entries were put before entries already shown, not only appended.
  #insertedBefore = false;
  #sequence = 0;
  // Browser setup requests that arrived since `takeArrivedBrowserSetups`.
  #arrivedBrowserSetups = [];

  get order() {
    return this.#order;
  }

  entry(key) {
    return this.#entries.get(key);
  }

  get entries() {
    return this.#order.map((key) => this.#entries.get(key));
  }

  // Whether entries were added since the last `takeChanges`.
  get hasNewEntries() {
    return this.#orderChanged;
  }

  // What changed since the last call: the keys of redrawn entries, whether the header or the order changed,
  // and whether new entries went before shown ones (`insertedBefore`), so that appending them is not enough.
  takeChanges() {
    const changes = {entries: [...this.#changed], header: this.#headerChanged, order: this.#orderChanged,
                     insertedBefore: this.#insertedBefore};
    this.#changed.clear();
    this.#headerChanged = false;
    this.#orderChanged = false;
    this.#insertedBefore = false;
    return changes;
  }

  // One page message other than command answers.
  receive(message) {
    switch (message.type) {
      case 'nativeReady':
        this.#nativeReady(message);
        break;
      case 'runtimeAvailability':
        this.#setRuntime(message.status === 'failed' ? 'failed' : 'starting');
        break;
      case 'deliveryBatch':
        if (Array.isArray(message.deliveries)) {
          for (const delivery of message.deliveries) this.#delivery(delivery);
        }
        break;
      case 'scopeTransition':
        this.scope = 'thread';
        this.#headerChanged = true;
        break;
      case 'failure':
        // Only failures that answer no command arrive here: the delivery to this page stopped.
        if (message.code === 'runtimeUnavailable') this.#setRuntime('failed');
        this.showBanner(textOf(message.code) || 'unknown');
        break;
      default:
        break;
    }
  }

  showBanner(code) {
    this.banner = code;
    this.#headerChanged = true;
  }

  clearBanner() {
    if (this.banner === null) return;
    this.banner = null;
    this.#headerChanged = true;
  }

  // The user's message as sent, shown at once and matched with the runtime's copy when that arrives.
  addLocalUserMessage(clientUserMessageId, text, {queued = false, attachments = []} = {}) {
    const key = `local:${clientUserMessageId}`;
    this.#put(key, {kind: 'user', text, attachments, state: queued ? 'queued' : 'sending', clientUserMessageId});
    return key;
  }

  // The send of a local message failed: `failed` when it cannot have run, `unconfirmed` when it was sent
  // and its answer never came, so that the runtime's late copy can still confirm it.
  failLocalUserMessage(key, failureCode) {
    this.setEntryState(key, isOutcomeUnknown(failureCode) ? 'unconfirmed' : 'failed', failureCode);
  }

  setEntryState(key, state, failureCode = null) {
    const entry = this.#entries.get(key);
    if (!entry) return;
    entry.state = state;
    entry.failureCode = failureCode;
    this.#changed.add(key);
  }

  // The user's answer to a request is on its way, was accepted, or failed.
  setRequestState(requestID, state, {decision = null, failureCode = null} = {}) {
    const key = requestKey(requestID);
    const entry = this.#entries.get(key);
    if (!entry) return;
    entry.state = state;
    if (decision !== null) entry.decision = decision;
    entry.failureCode = failureCode;
    this.#changed.add(key);
  }

  // The request waits no more for this page's answer: another view of the thread answered it (with
  // `decision` when the application tells what that answer decided), or the runtime withdrew it. An answer
  // of this page's own that was accepted keeps its outcome. Told twice (the application's notice and the
  // runtime's own, in either order), the request keeps the decision one of them named.
  settleRequestElsewhere(requestID, decision = null) {
    const key = requestKey(requestID);
    const entry = this.#entries.get(key);
    if (!entry || entry.state === 'answered') return;
    const told = settledDecisions.has(decision) ? decision : null;
    entry.decision = entry.state === 'resolved' ? entry.decision ?? told : told;
    entry.state = 'resolved';
    entry.failureCode = null;
    this.#changed.add(key);
  }

  // The keys of browser setup requests that arrived since the last call, each once.
  takeArrivedBrowserSetups() {
    return this.#arrivedBrowserSetups.splice(0);
  }

  // The setup card's own state of a browser setup request; a replay of the request keeps it.
  updateBrowserSetup(key, fields) {
    const entry = this.#entries.get(key);
    if (entry?.kind !== 'request') return;
    entry.setup = {...entry.setup, ...fields};
    this.#changed.add(key);
  }

  // Turns of a thread read back from the runtime (oldest first), for a page opened on an existing thread.
  loadTurns(turns) {
    if (!Array.isArray(turns)) return;
    for (const turn of turns) {
      if (!turn || typeof turn.id !== 'string') continue;
      this.#turnStarted(turn.id, false);
      for (const item of Array.isArray(turn.items) ? turn.items : []) this.#item(item, turn.id, true);
      this.#turnCompleted(turn);
    }
  }

  // History older than what is shown: its entries go before everything shown so far, and an entry shown
  // already keeps its place.
  loadEarlierTurns(turns) {
    const shown = this.#order;
    const known = new Set(shown);
    this.#order = [];
    this.loadTurns(turns);
    const earlier = this.#order.filter((key) => !known.has(key));
    this.#order = [...earlier, ...shown];
    if (earlier.length > 0) this.#orderChanged = true;
    if (earlier.length > 0 && shown.length > 0) this.#insertedBefore = true;
  }

  // The thread's working directory, from a runtime answer that names it; the first one stays.
  // The first message of a new conversation started its thread: its first line, which becomes the thread's
  // preview, titles the conversation until the thread says more.
  adoptFirstMessage(text) {
    this.#setTitle(firstTextLine(text), false);
  }

  // The thread's record as an answer or a notification gave it: its title, once it says one.
  adoptThread(thread) {
    const title = threadTitle(thread);
    if (title !== '') this.#setTitle(title, true);
  }

  #setTitle(title, fromThread) {
    if (title === '' || (this.#titleFromThread && !fromThread) || title === this.title) return;
    this.title = title;
    this.#titleFromThread = fromThread;
    this.#headerChanged = true;
  }

  adoptWorkspace(answer) {
    const cwd = typeof answer?.cwd === 'string' ? answer.cwd : answer?.thread?.cwd;
    if (this.workspace === null && typeof cwd === 'string' && cwd.startsWith('/')) this.workspace = cwd;
  }

  // The git changes control of a finished turn: its state, or one group's.
  updateTurnChanges(key, fields) {
    const entry = this.#entries.get(key);
    if (entry?.kind !== 'turnChanges') return;
    Object.assign(entry, fields);
    this.#changed.add(key);
  }

  updateGitGroup(key, groupId, fields) {
    const group = this.#entries.get(key)?.groups?.find((candidate) => candidate.id === groupId);
    if (!group) return;
    Object.assign(group, fields);
    this.#changed.add(key);
  }

  #nativeReady(message) {
    this.scope = message.scope === 'thread' ? 'thread' : 'unbound';
    if (message.runtimeConnectionReplaced === true) {
      this.#put('notice:reconnected', {kind: 'notice', notice: 'reconnected'});
    }
    this.#setRuntime('ready');
  }

  #setRuntime(state) {
    if (this.runtime === state) return;
    this.runtime = state;
    this.#headerChanged = true;
  }

  #delivery(delivery) {
    if (!delivery || typeof delivery !== 'object') return;
    switch (delivery.type) {
      case 'notification':
        if (typeof delivery.method === 'string') this.#notification(delivery.method, delivery.params ?? {});
        break;
      case 'serverRequest':
        this.#serverRequest(delivery);
        break;
      case 'routingFailure':
        this.#put(`routing:${++this.#sequence}`, {kind: 'error', code: textOf(delivery.code), impact: textOf(delivery.impact)});
        break;
      default:
        break;
    }
  }

  #notification(method, params) {
    if (params === null || typeof params !== 'object') return;
    switch (method) {
      case 'thread/started':
        if (typeof params.thread?.id === 'string') {
          this.threadId = params.thread.id;
          this.adoptWorkspace(params.thread);
          this.adoptThread(params.thread);
          this.#headerChanged = true;
        }
        break;
      case 'thread/name/updated': {
        this.#setTitle(textOf(params.threadName) || textOf(params.name), true);
        break;
      }
      case 'turn/started':
        if (typeof params.turn?.id === 'string') this.#turnStarted(params.turn.id, true);
        break;
      case 'turn/completed':
        if (typeof params.turn?.id === 'string') this.#turnCompleted(params.turn, params.corvaneTalvoTelemetry);
        break;
      case 'item/started':
        this.#item(params.item, params.turnId, false);
        break;
      case 'item/completed':
        this.#item(params.item, params.turnId, true);
        break;
      case 'item/agentMessage/delta':
        this.#agentDelta(params);
        break;
      case 'item/reasoning/summaryTextDelta':
        this.#reasoningDelta(params);
        break;
      case 'item/reasoning/summaryPartAdded':
        this.#reasoningDelta({...params, delta: '\n\n'});
        break;
      case 'item/commandExecution/outputDelta':
        this.#outputDelta(params);
        break;
      case 'turn/plan/updated':
        this.#planUpdated(params);
        break;
      case 'error':
        this.#put(`error:${++this.#sequence}`, {
          kind: 'error', turnId: textOf(params.turnId), message: textOf(params.error?.message) || textOf(params.message),
          willRetry: params.willRetry === true,
        });
        break;
      case 'serverRequest/resolved':
        if (isRequestID(params.requestId)) this.settleRequestElsewhere(params.requestId, params.corvaneTalvoDecision);
        break;
      default:
        break;
    }
  }

  #turnStarted(turnId, live) {
    if (live) {
      this.activeTurnId = turnId;
      this.#headerChanged = true;
    }
    this.turnCount += 1;
  }

  #turnCompleted(turn, telemetry = turn.corvaneTalvoTelemetry) {
    if (this.activeTurnId === turn.id) {
      this.activeTurnId = null;
      this.#headerChanged = true;
    }
    for (const key of this.#order) {
      const entry = this.#entries.get(key);
      if (entry.turnId === turn.id && entry.streaming) {
        entry.streaming = false;
        this.#changed.add(key);
      }
    }
    const message = textOf(turn.error?.message);
    if (turn.status === 'failed' || message) {
      this.#put(`turnError:${turn.id}`, {kind: 'error', turnId: turn.id, message});
    } else if (turn.status === 'interrupted') {
      this.#put(`turnInterrupted:${turn.id}`, {kind: 'notice', turnId: turn.id, notice: 'interrupted'});
    }
    this.#offerTurnChanges(turn.id);
    this.#offerRating(turn, telemetry);
  }

  // A finished turn's answer can be rated: its last agent message, when that is the answer.
  #offerRating(turn, telemetry) {
    const last = this.#order.map((key) => this.#entries.get(key))
        .filter((entry) => entry.kind === 'agent' && entry.turnId === turn.id && entry.itemId).at(-1);
    if (!last || !isRatableAnswer(last.phase, textOf(turn.status))) return;
    last.rating = ratingTarget(turn.id, last.itemId, telemetry);
    this.#changed.add(last.key);
  }

  // A finished turn whose completed edits changed files offers to review, undo and re-apply them.
  #offerTurnChanges(turnId) {
    const key = `turnChanges:${turnId}`;
    if (this.#entries.has(key)) return;
    const changes = this.#order.map((candidate) => this.#entries.get(candidate))
        .filter((entry) => entry.kind === 'fileChange' && entry.turnId === turnId && entry.status === 'completed')
        .flatMap((entry) => entry.changes);
    if (changes.length === 0) return;
    this.#put(key, {kind: 'turnChanges', turnId, changes, state: 'idle', reason: null, groups: []});
  }

  #item(item, turnId, completed) {
    if (!item || typeof item !== 'object' || typeof item.id !== 'string') return;
    const key = this.#aliases.get(`item:${item.id}`) ?? `item:${item.id}`;
    const existing = this.#entries.get(key);
    const base = {turnId: textOf(turnId), status: completed ? textOf(item.status) || 'completed' : textOf(item.status) || 'inProgress'};
    switch (item.type) {
      case 'userMessage': {
        const text = userTextOf(item);
        const local = existing ? null : this.#matchLocalUserMessage(item, text);
        if (local) {
          this.#matchedLocals.add(local);
          this.#aliases.set(`item:${item.id}`, local);
          this.setEntryState(local, 'sent');
        } else {
          this.#put(key, {...base, kind: 'user', text, attachments: messageAttachments(item.content), state: 'sent'});
        }
        break;
      }
      case 'agentMessage': {
        const text = textOf(item.text);
        this.#put(key, {...base, kind: 'agent', text: text || existing?.text || '', streaming: !completed,
                        itemId: item.id, phase: typeof item.phase === 'string' ? item.phase : null});
        break;
      }
      case 'reasoning': {
        const summary = summaryOf(item);
        this.#put(key, {...base, kind: 'reasoning', text: summary || existing?.text || '', streaming: !completed});
        break;
      }
      case 'commandExecution':
        this.#put(key, {
          ...base, kind: 'command', command: commandTextOf(item.command), cwd: textOf(item.cwd),
          output: typeof item.aggregatedOutput === 'string' ? appendBounded('', item.aggregatedOutput) : existing?.output ?? '',
          exitCode: Number.isSafeInteger(item.exitCode) ? item.exitCode : null,
        });
        break;
      case 'fileChange':
        this.#put(key, {
          ...base, kind: 'fileChange',
          changes: fileChangesOf(item.changes),
        });
        break;
      case 'mcpToolCall':
        this.#put(key, toolEntry(base, item, {server: textOf(item.server)}, item.result ?? null));
        break;
      case 'dynamicToolCall': {
        // The tool's answer as the model got it; absent while the call runs.
        const answered = Array.isArray(item.contentItems) ? {contentItems: item.contentItems, success: item.success !== false} : null;
        // What the application told of the program's steps comes with the completed item only; a copy of the
        // item without it (read back again) keeps the one already had.
        this.#put(key, {...toolEntry(base, item, {namespace: textOf(item.namespace)}, answered),
                        activity: item.wayfernProgramActivity ?? existing?.activity ?? null});
        break;
      }
      case 'webSearch':
        this.#put(key, {...base, kind: 'search', query: textOf(item.query)});
        break;
      case 'todoList':
        this.#put(key, {
          ...base, kind: 'plan',
          steps: (Array.isArray(item.items) ? item.items : []).map((step) => ({
            step: textOf(step?.text), status: step?.completed === true ? 'completed' : 'pending',
          })),
        });
        break;
      case 'plan':
        this.#put(key, {...base, kind: 'plan', explanation: textOf(item.text), steps: existing?.steps ?? []});
        break;
      case 'error':
        this.#put(key, {...base, kind: 'error', message: textOf(item.message)});
        break;
      case 'imageView':
        if (typeof item.path === 'string' && item.path.startsWith('/')) {
          this.#put(key, {...base, kind: 'image', path: item.path, generatedImages: generatedImageNames(item.path)});
        }
        break;
      default:
        this.#put(key, toolEntry(base, {...item, tool: textOf(item.tool) || textOf(item.type) || 'tool'}, {}, item.result ?? null));
        break;
    }
  }

  // The local message a runtime copy stands for: the one with its client id, else the oldest unmatched one
  // with its text that was sent, is being sent or went unanswered (the answer to the send may come before or
  // after the copy).
  #matchLocalUserMessage(item, text) {
    const byClientId = typeof item.clientId === 'string' ? `local:${item.clientId}` : null;
    if (byClientId && this.#entries.has(byClientId) && !this.#matchedLocals.has(byClientId)) return byClientId;
    for (const key of this.#order) {
      const entry = this.#entries.get(key);
      if (!key.startsWith('local:') || this.#matchedLocals.has(key) || entry.text !== text) continue;
      if (entry.state === 'sending' || entry.state === 'sent' || entry.state === 'unconfirmed') return key;
    }
    return null;
  }

  #agentDelta(params) {
    if (typeof params.delta !== 'string') return;
    const key = typeof params.itemId === 'string' ? this.#aliases.get(`item:${params.itemId}`) ?? `item:${params.itemId}` :
                                                    `agent:${textOf(params.turnId)}`;
    this.#streamInto(key, 'agent', params.turnId, (existing) => ({text: (existing?.text ?? '') + params.delta, streaming: true}));
  }

  #reasoningDelta(params) {
    if (typeof params.itemId !== 'string' || typeof params.delta !== 'string') return;
    this.#streamInto(`item:${params.itemId}`, 'reasoning', params.turnId,
                     (existing) => ({text: (existing?.text ?? '') + params.delta, streaming: true}));
  }

  #outputDelta(params) {
    if (typeof params.itemId !== 'string' || typeof params.delta !== 'string') return;
    this.#streamInto(`item:${params.itemId}`, 'command', params.turnId, (existing) => ({
      command: existing?.command ?? '', cwd: existing?.cwd ?? '', exitCode: existing?.exitCode ?? null,
      output: appendBounded(existing?.output ?? '', params.delta),
    }));
  }

  // A delta can come before its item: the entry is made from what the delta knows.
  #streamInto(key, kind, turnId, fields) {
    const existing = this.#entries.get(key);
    this.#put(key, {kind, turnId: textOf(turnId) || existing?.turnId || '', status: existing?.status ?? 'inProgress',
                    ...fields(existing)});
  }

  #planUpdated(params) {
    const turnId = textOf(params.turnId);
    const steps = (Array.isArray(params.plan) ? params.plan : [])
                      .filter((step) => step && typeof step.step === 'string')
                      .map((step) => ({step: step.step, status: textOf(step.status) || 'pending'}));
    this.#put(`plan:${turnId}`, {kind: 'plan', turnId, explanation: textOf(params.explanation), steps});
  }

  #serverRequest(delivery) {
    if (!isRequestID(delivery.requestID) || typeof delivery.method !== 'string') return;
    const key = requestKey(delivery.requestID);
    const existing = this.#entries.get(key);
    // A request replayed after the delivery reopened keeps the user's answer in progress.
    this.#put(key, {
      kind: 'request', requestID: delivery.requestID, method: delivery.method,
      operationDigest: textOf(delivery.operationDigest), params: delivery.params ?? null,
      turnId: textOf(delivery.params?.turnId), state: existing?.state === 'sending' ? 'sending' : 'pending',
      decision: existing?.decision ?? null, failureCode: null,
    });
    if (!existing && browserFormKind(this.#entries.get(key)) === 'browser_setup') this.#arrivedBrowserSetups.push(key);
  }

  #put(key, fields) {
    const existing = this.#entries.get(key);
    if (existing) {
      Object.assign(existing, fields);
    } else {
      this.#entries.set(key, {key, ...fields});
      this.#order.push(key);
      this.#orderChanged = true;
    }
    this.#changed.add(key);
  }
}

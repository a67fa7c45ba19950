import {isCommandKind, maximumDeadlineMilliseconds} from './bridge_kinds.js';

// A command the native side answered with a failure, or that the page gave up on.
export class CommandFailure extends Error {
  constructor(code, evidence = '') {
    super(evidence ? `${code}: ${evidence}` : code);
    this.name = 'CommandFailure';
    this.code = code;
    this.evidence = evidence;
  }
}

// Codes the page gives commands it stops waiting for; they never come from the native side.
export const localFailureCodes = Object.freeze({
  bridgeUnavailable: 'pageBridgeUnavailable',
  deadline: 'pageCommandDeadlineExceeded',
  reset: 'pageCommandsReset',
  documentEnded: 'pageDocumentEnded',
});

// How long after its own deadline the page still waits for the native answer of a command.
export const answerGraceMilliseconds = 5000;

// How many settled commands the page remembers, to know a late answer to one of them for what it is.
const settledMemory = 256;

function defaultRequestID(counter) {
  const random = new Uint32Array(2);
  crypto.getRandomValues(random);
  return `r${counter}-${random[0].toString(16)}${random[1].toString(16)}`;
}

// Sends bridge commands in their envelope and pairs each "commandResult" or "failure" with its request.
export class CommandClient {
  #post;
  #generation;
  #pending = new Map();
  // Request ids of settled commands, oldest first.
  #settled = new Set();
  #counter = 0;
  #setTimer;
  #clearTimer;
  #makeRequestID;

  constructor({post, generation, setTimer = (callback, delay) => setTimeout(callback, delay),
               clearTimer = (timer) => clearTimeout(timer), makeRequestID = defaultRequestID}) {
    this.#post = post;
    this.#generation = generation;
    this.#setTimer = setTimer;
    this.#clearTimer = clearTimer;
    this.#makeRequestID = makeRequestID;
  }

  get pendingCount() {
    return this.#pending.size;
  }

  // Sends one command; resolves with its result or rejects with a CommandFailure. The promise carries the
  // command's `requestID`, which messages about a running command (a paste's cancel) name.
  send(kind, params, {deadlineMilliseconds = 30000} = {}) {
    if (!isCommandKind(kind)) throw new TypeError(`not a bridge command: ${kind}`);
    if (!Number.isSafeInteger(deadlineMilliseconds) || deadlineMilliseconds < 1 ||
        deadlineMilliseconds > maximumDeadlineMilliseconds) {
      throw new RangeError(`deadline out of range: ${deadlineMilliseconds}`);
    }
    this.#counter += 1;
    const requestID = this.#makeRequestID(this.#counter);
    const answer = new Promise((resolve, reject) => {
      const timer = this.#setTimer(() => this.#settle(requestID, localFailureCodes.deadline),
                                   deadlineMilliseconds + answerGraceMilliseconds);
      this.#pending.set(requestID, {kind, resolve, reject, timer});
      try {
        this.#post({kind, generation: this.#generation(), requestID, deadlineMilliseconds,
                    params: params === undefined ? null : params});
      } catch (error) {
        this.#settle(requestID, localFailureCodes.bridgeUnavailable, String(error?.message ?? error));
      }
    });
    answer.requestID = requestID;
    return answer;
  }

  // A "commandResult" message; true when it answered a pending command.
  handleResult(message) {
    const entry = this.#take(message.requestID);
    if (!entry) return false;
    entry.resolve(message.result);
    return true;
  }

  // A "failure" message with a request id; true when it answered a pending command.
  handleFailure(message) {
    const entry = this.#take(message.requestID);
    if (!entry) return false;
    entry.reject(new CommandFailure(String(message.code ?? 'unknown'), String(message.evidence ?? '')));
    return true;
  }

  // True for the request id of a command already settled. A second answer to it is no news: a first
  // message's change of scope ends the other commands still running on the native side, with a failure,
  // even one whose result the page already has.
  isSettled(requestID) {
    return this.#settled.has(requestID);
  }

  // Fails every pending command at once (the native side dropped them, or the document ended).
  failAll(code) {
    for (const requestID of [...this.#pending.keys()]) this.#settle(requestID, code);
  }

  #settle(requestID, code, evidence = '') {
    const entry = this.#take(requestID);
    if (entry) entry.reject(new CommandFailure(code, evidence));
  }

  #take(requestID) {
    if (typeof requestID !== 'string') return undefined;
    const entry = this.#pending.get(requestID);
    if (!entry) return undefined;
    this.#pending.delete(requestID);
    this.#clearTimer(entry.timer);
    this.#settled.add(requestID);
    if (this.#settled.size > settledMemory) this.#settled.delete(this.#settled.values().next().value);
    return entry;
  }
}

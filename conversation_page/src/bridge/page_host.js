import {CommandClient, localFailureCodes} from './command_client.js';
import {PageTransport} from './page_transport.js';

// Joins the native side and the conversation app: owns the transport and the command client, routes
// answers to their commands, holds other messages until the app has started, and posts the page's
// signals with the current document generation.

// A page that refused a delivery of its own document may have lost its place in the delivery; it asks the
// native side to reopen it, at most once in this many milliseconds.
export const recoveryIntervalMilliseconds = 2000;
export class PageHost {
  #transport;
  #commands;
  #post;
  #app = null;
  #held = [];
  #readyPosted = false;
  #onScope;
  #now;
  #lastRecovery = -Infinity;

  constructor({globals, post, onScope = () => {}, timers = {}, now = () => Date.now()}) {
    this.globals = Object.freeze({...globals});
    this.#post = post;
    this.#onScope = onScope;
    this.#now = now;
    this.#transport = new PageTransport({
      generation: globals.generation,
      transferEpoch: globals.transferEpoch,
      onMessage: (message) => this.#route(message),
      onInvalidated: () => this.#invalidated(),
      onRefusal: () => this.#recoverDelivery(),
    });
    this.#commands = new CommandClient({
      post: (body) => this.#post(body),
      generation: () => this.#transport.generation,
      ...timers,
    });
  }

  // The object the native side calls: its functions answer true to accept a call.
  get nativeInterface() {
    const transport = this.#transport;
    return Object.freeze({
      receiveJSON: (generation, transferEpoch, json) => transport.receiveJSON(generation, transferEpoch, json),
      receiveFrame: (frame) => transport.receiveFrame(frame),
      resetTransfers: (generation, currentEpoch, nextEpoch) =>
          transport.resetTransfers(generation, currentEpoch, nextEpoch),
      invalidateDocument: (generation, transferEpoch) => transport.invalidateDocument(generation, transferEpoch),
    });
  }

  get generation() {
    return this.#transport.generation;
  }

  get documentEnded() {
    return this.#transport.invalidated;
  }

  send(kind, params, options) {
    if (this.#transport.invalidated) {
      return Promise.reject(new Error(localFailureCodes.documentEnded));
    }
    return this.#commands.send(kind, params, options);
  }

  // Posts a message the native side does not answer; the generation is always the current one.
  signal(kind, members = {}) {
    if (this.#transport.invalidated) return false;
    try {
      this.#post({...members, kind, generation: this.#transport.generation});
      return true;
    } catch (error) {
      console.error('conversation page: cannot post', kind, error);
      return false;
    }
  }

  // The app is mounted: hand it what arrived meanwhile, then tell the native side the document is ready.
  start(app) {
    this.#app = app;
    for (const message of this.#held.splice(0)) this.#deliverToApp(message);
    if (!this.#readyPosted) {
      this.#readyPosted = this.signal('documentReady');
    }
  }

  #recoverDelivery() {
    if (!this.#readyPosted || this.#now() - this.#lastRecovery < recoveryIntervalMilliseconds) return;
    this.#lastRecovery = this.#now();
    this.signal('documentReady', {recoverDelivery: true});
  }

  #route(message) {
    switch (message.type) {
      case 'commandResult':
        if (this.#commands.handleResult(message) || this.#commands.isSettled(message.requestID)) return;
        break;
      case 'failure':
        if (typeof message.requestID !== 'string') break;
        if (this.#commands.handleFailure(message) || this.#commands.isSettled(message.requestID)) return;
        break;
      case 'nativeReady':
        if (message.resetPendingCommands === true) this.#commands.failAll(localFailureCodes.reset);
        break;
      case 'scopeTransition':
        this.#onScope(message.generation, message.transferEpoch);
        break;
      default:
        break;
    }
    this.#deliverToApp(message);
  }

  #deliverToApp(message) {
    if (this.#app === null) {
      this.#held.push(message);
      return;
    }
    this.#app.receive(message);
  }

  #invalidated() {
    this.#commands.failAll(localFailureCodes.documentEnded);
    this.#app?.documentEnded?.();
  }
}

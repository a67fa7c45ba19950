// Carries a browser setup request through its card: inspected on arrival, connected by the page itself where
// that is the page's decision, else the person's choice sent, until the request resolves. Its state lives on
// the request's entry (`setup`), so that the card redraws from the model alone.
//
// setup.phase: "inspecting", "choosing" (the offered decisions are shown), "working" (a decision is being
// carried out; `decision` names it) or "answered" (the agent runtime has the answer; the card waits for the
// request to resolve; `declined` tells that the answer was the setup's failure, `connected` that the browser
// server has since acted through the connection it prepared). `installation` is what the last inspection
// found, `browser` the own name of the browser it is for ("" while none is known), `failureCode` the last
// failure.

import {connectionAfter, connectsAutomatically, installationOf, needsReconciliation, setupDeadlineMilliseconds,
        setupRequestOf, setupResolveParams} from './browser_setup.js';

// The decisions whose accepted answer prepares a connection.
const prepares = new Set(['install', 'update', 'connect', 'automatic_connect']);

export class BrowserSetupController {
  #send;
  #model;
  #onChange;
  // The prepared setups whose connection the entries have not shown or ruled out yet: each key with the last
  // entry of the page when its decision was sent.
  #awaitingConnection = new Map();

  // `send(kind, params, options)` sends a bridge command and resolves with its result or rejects with a
  // failure carrying `code`; `onChange` is called whenever a card's state changed.
  constructor({send, model, onChange}) {
    this.#send = send;
    this.#model = model;
    this.#onChange = onChange;
  }

  // Starts every setup request that arrived since the last call.
  observe() {
    for (const key of this.#model.takeArrivedBrowserSetups()) this.#inspect(key);
    this.#settleConnections();
  }

  // The person's decision: install, update, connect or cancel.
  decide(key, decision) {
    const entry = this.#model.entry(key);
    if (!entry || entry.setup?.phase === 'working' || entry.state === 'resolved') return;
    this.#run(key, decision);
  }

  async #inspect(key) {
    const entry = this.#model.entry(key);
    const request = setupRequestOf(entry);
    this.#update(key, {phase: 'inspecting', installation: request.installation, browser: '', decision: null,
                       failureCode: null});
    let inspected = null;
    let browser = '';
    let failureCode = null;
    try {
      const result = await this.#command(entry, 'inspect');
      inspected = result?.installation ?? null;
      browser = typeof result?.browser === 'string' ? result.browser.trim() : '';
    } catch (failure) {
      failureCode = codeOf(failure);
    }
    // The request resolved, or the person cancelled it, while it was inspected.
    if (this.#isSettled(key) || this.#model.entry(key).setup.phase !== 'inspecting') return;
    const installation = inspected ? installationOf(inspected) : request.installation;
    if (connectsAutomatically(request, inspected ? installation : null)) {
      this.#update(key, {installation, browser});
      this.#run(key, 'automatic_connect');
      return;
    }
    this.#update(key, {phase: 'choosing', installation, browser, failureCode});
  }

  async #run(key, decision) {
    const entry = this.#model.entry(key);
    const request = setupRequestOf(entry);
    this.#update(key, {phase: 'working', decision, failureCode: null});
    // What arrives from here on may show the connection; what came before cannot.
    const lastKey = this.#model.order.at(-1);
    try {
      const result = await this.#command(entry, decision);
      if (this.#isSettled(key)) return;
      const declined = result?.preparationCompleted === false;
      this.#update(key, {phase: 'answered', declined});
      if (!declined && prepares.has(decision)) {
        this.#awaitingConnection.set(key, lastKey);
        this.#settleConnections();
      }
      return;
    } catch (failure) {
      if (this.#isSettled(key)) return;
      const code = codeOf(failure);
      if (decision === 'automatic_connect' && needsReconciliation(request, code)) {
        this.#run(key, 'reconcile');
        return;
      }
      // An automatic attempt that is no longer possible is no failure of the person's: the choices stay.
      const shown = decision === 'automatic_connect' && code === 'browserSetupAutomaticConnectionUnavailable' ? null : code;
      this.#update(key, {phase: 'choosing', failureCode: shown});
    }
  }

  // Marks each prepared setup whose connection the entries since showed or ruled out: a card never stays
  // "prepared" above a later request that says the connection did not come.
  #settleConnections() {
    for (const [key, lastKey] of this.#awaitingConnection) {
      const connected = connectionAfter(this.#model.order, (each) => this.#model.entry(each), lastKey);
      if (connected === null) continue;
      this.#awaitingConnection.delete(key);
      this.#update(key, {connected});
    }
  }

  #command(entry, decision) {
    return this.#send('browserConnectionSetupResolve', setupResolveParams(entry, decision),
                      {deadlineMilliseconds: setupDeadlineMilliseconds[decision]});
  }

  #isSettled(key) {
    return this.#model.entry(key)?.state === 'resolved';
  }

  #update(key, fields) {
    this.#model.updateBrowserSetup(key, fields);
    this.#onChange();
  }
}

function codeOf(failure) {
  return typeof failure?.code === 'string' && failure.code ? failure.code : 'unknown';
}

import {creditPromptActions} from '../product_state.js';
import {strings} from '../strings.js';
import {h} from './dom.js';

// Above the composer: what the account asks of the person (sign in, wait for the browser, buy credits) and
// the screen-capture requests of this conversation's turns. Each is drawn again whole from its snapshot.
// A notice's sentence takes the direction of its own words.
const noticeText = (text) => h('span', {class: 'account-notice-text', dir: 'auto'}, text);

export class AccountNoticeView {
  #actions;
  // The last gate shown; none before the first snapshot.
  #gate = null;
  #busy = false;
  #prompts = [];
  // The requests answered here whose answer is under way: their buttons stay disabled.
  #answering = new Set();

  constructor({onSignIn, onCancelSignIn, onPricing, onScreenCapture}) {
    this.#actions = {onSignIn, onCancelSignIn, onPricing, onScreenCapture};
    this.gate = h('div', {class: 'account-notice', role: 'status', hidden: true});
    this.prompts = h('ul', {class: 'capture-prompts', hidden: true});
    this.element = h('div', {class: 'account-notices'}, this.prompts, this.gate);
  }

  // The account gate, or the credit prompt of an open account whose credits ran out.
  showGate(gate, {busy = false} = {}) {
    this.#gate = gate;
    this.#busy = busy;
    const {onSignIn, onCancelSignIn, onPricing} = this.#actions;
    const content = [];
    const button = (label, onclick, primary = false) =>
      h('button', {type: 'button', class: `button small${primary ? ' primary' : ''}`, disabled: busy, onclick}, label);
    switch (gate.state) {
      case 'signedOut':
      case 'unavailable':
        content.push(noticeText(gate.state === 'signedOut' ? strings.account.signedOut : strings.account.unavailable),
                     button(strings.account.signIn, () => onSignIn(), true));
        break;
      case 'signingIn':
        content.push(noticeText(strings.account.signingIn),
                     gate.attemptID ? button(strings.account.cancelSignIn, () => onCancelSignIn(gate.attemptID)) : null);
        break;
      case 'signingOut':
      case 'checking':
        content.push(noticeText(strings.account[gate.state]));
        break;
      default:
        if (gate.credit === 'exhausted') {
          content.push(noticeText(strings.account.creditsExhausted),
                       creditPromptActions(gate).map((action, index) => button(strings.account.pricing[action], () => onPricing(action), index === 0)));
        }
        break;
    }
    this.gate.dataset.state = gate.state === 'open' ? `credit-${gate.credit}` : gate.state;
    this.gate.hidden = content.length === 0;
    this.gate.replaceChildren(...content.flat().filter(Boolean));
  }

  // One card per pending screen-capture request, each answered once.
  showScreenCapturePrompts(prompts) {
    const {onScreenCapture} = this.#actions;
    this.#prompts = prompts;
    this.#answering = new Set(prompts.map((prompt) => prompt.id).filter((id) => this.#answering.has(id)));
    this.prompts.hidden = prompts.length === 0;
    this.prompts.replaceChildren(...prompts.map((prompt) => {
      const answering = this.#answering.has(prompt.id);
      const answer = (decision) => (event) => {
        for (const control of event.currentTarget.parentElement.querySelectorAll('button')) control.disabled = true;
        this.#answering.add(prompt.id);
        onScreenCapture(prompt.id, decision);
      };
      return h('li', {class: 'capture-prompt', dataset: {promptId: prompt.id}},
               noticeText(strings.screenCapture.question),
               h('span', {class: 'capture-prompt-actions'},
                 h('button', {type: 'button', class: 'button small', disabled: answering, onclick: answer('decline')},
                   strings.screenCapture.decline),
                 h('button', {type: 'button', class: 'button small primary', disabled: answering, onclick: answer('authorize')},
                   strings.screenCapture.authorize)));
    }));
  }

  // Draws the notices again in the page's language.
  relabel() {
    if (this.#gate) this.showGate(this.#gate, {busy: this.#busy});
    this.showScreenCapturePrompts(this.#prompts);
  }
}

import {maximumRatingDetailsLength, prepareParams, ratingReasons, ratingState, ratingStateAfter, selectParams,
        submitParams} from '../response_rating.js';
import {strings} from '../strings.js';
import {h} from './dom.js';

// The rating control under one answer: thumbs up or down, then the reasons, details and a contact address,
// sent with `send(params)` (a "responseFeedback" command). What was sent stays shown from the receipt.
export class RatingControl {
  #send;
  #target;
  #state = {status: 'ready', direction: null, email: null};
  #prepared = false;

  constructor(target, {send}) {
    this.#target = target;
    this.#send = send;
    this.up = h('button', {type: 'button', class: 'rating-button', 'aria-pressed': 'false', dataset: {direction: 'positive'},
                           onclick: () => this.#choose('positive')}, '👍');
    this.down = h('button', {type: 'button', class: 'rating-button', 'aria-pressed': 'false', dataset: {direction: 'negative'},
                             onclick: () => this.#choose('negative')}, '👎');
    this.reasons = h('fieldset', {class: 'rating-reasons'}, h('legend', {}));
    this.details = h('textarea', {class: 'feedback-field', rows: 3, maxlength: maximumRatingDetailsLength, dir: 'auto'});
    this.email = h('input', {type: 'email', class: 'feedback-field', maxlength: 254, autocomplete: 'email'});
    this.sendButton = h('button', {type: 'button', class: 'button primary small', onclick: () => this.#submit()});
    this.form = h('div', {class: 'rating-form', hidden: true}, this.reasons, this.details, this.email,
                  h('div', {class: 'rating-actions'}, this.sendButton));
    this.status = h('span', {class: 'rating-status', role: 'status'});
    this.element = h('div', {class: 'rating'}, h('div', {class: 'rating-row'}, this.up, this.down, this.status),
                     this.form);
    this.relabel();
  }

  // Draws the control's words again in the page's language, keeping what the person chose and wrote.
  relabel() {
    const texts = strings.rating;
    for (const [button, label] of [[this.up, texts.good], [this.down, texts.bad]]) {
      button.setAttribute('aria-label', label);
      button.title = label;
    }
    this.details.placeholder = texts.detailsPlaceholder;
    this.details.setAttribute('aria-label', texts.details);
    this.email.placeholder = texts.email;
    this.email.setAttribute('aria-label', texts.email);
    this.sendButton.textContent = texts.send;
    this.#showReasons({keepChecked: true});
    this.reasons.querySelector('legend').textContent = texts.reasonsTitle;
    this.#render();
  }

  // Reads what was sent for this answer before, once.
  async prepare() {
    if (this.#prepared) return;
    this.#prepared = true;
    try {
      this.#state = ratingState(await this.#send(prepareParams(this.#target, 'positive')));
    } catch {
      return;
    }
    if (this.#state.email) this.email.value = this.#state.email;
    this.#render();
  }

  async #choose(direction) {
    if (this.#state.status === 'busy' || this.#state.status === 'submitted' || this.#state.status === 'unknown') return;
    try {
      // The answer names the address of the account signed in now, which may have changed since prepare().
      const chosen = ratingState(await this.#send(selectParams(this.#target, direction)));
      this.#state = {...chosen, email: chosen.email ?? this.#state.email};
      if (!this.email.value && this.#state.email) this.email.value = this.#state.email;
    } catch {
      this.#state = {status: 'failed', direction, email: this.#state.email};
    }
    this.#showReasons();
    this.#render();
    // The form opens under the answer, often below the fold: the choice is followed by its questions.
    if (!this.form.hidden) this.form.scrollIntoView({block: 'nearest'});
  }

  async #submit() {
    const direction = this.#state.direction;
    if (!direction) return;
    const reasons = [...this.reasons.querySelectorAll('input:checked')].map((box) => box.value);
    this.#state = {...this.#state, status: 'busy'};
    this.#render();
    try {
      this.#state = {...ratingStateAfter(await this.#send(submitParams(this.#target, direction, {
        email: this.email.value, reasons, details: this.details.value})), direction), email: this.#state.email};
    } catch {
      this.#state = {status: 'unknown', direction, email: this.#state.email};
    }
    this.#render();
  }

  // The reasons of the chosen direction, none checked, or those checked before with `keepChecked`.
  #showReasons({keepChecked = false} = {}) {
    const direction = this.#state.direction;
    if (!direction) return;
    const checked = new Set(keepChecked ? [...this.reasons.querySelectorAll('input:checked')].map((box) => box.value) : []);
    this.reasons.replaceChildren(h('legend', {}, strings.rating.reasonsTitle), ...ratingReasons[direction].map((reason) =>
        h('label', {}, h('input', {type: 'checkbox', value: reason, checked: checked.has(reason)}),
          strings.rating.reasonNames[reason])));
  }

  #render() {
    const {status, direction} = this.#state;
    this.up.setAttribute('aria-pressed', String(direction === 'positive'));
    this.down.setAttribute('aria-pressed', String(direction === 'negative'));
    const settled = status === 'submitted' || status === 'unknown';
    this.up.disabled = settled || status === 'busy';
    this.down.disabled = settled || status === 'busy';
    this.form.hidden = direction === null || settled;
    this.sendButton.disabled = status === 'busy';
    this.status.textContent = direction === null && status === 'ready' ? '' : strings.rating.statuses[status] ?? '';
    this.status.classList.toggle('is-error', status === 'failed' || status === 'unknown');
    if (direction && this.reasons.querySelectorAll('input').length === 0) this.#showReasons();
  }
}

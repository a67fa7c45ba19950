import {missingReportFields} from '../../../../app/bug_report/window/page/report_fields.js';
import {issueCategories, maximumReportPictures, reportFormState, reportPrepareParams,
        reportSubmitParams} from '../bug_report.js';
import {strings} from '../strings.js';
import {h} from './dom.js';
import {jpegPicture} from './jpeg_pictures.js';

// The conversation's bug-report form, over the page: one report at a time, prepared and sent through its
// session by `send(params)` (a "responseFeedback" command). A new report replaces the one shown.
export class BugReportFormView {
  #send;
  #reportID = null;
  #pictures = [];
  // What the status line says, in the page's language at the time it is drawn.
  #status = {words: () => '', isError: false};
  #worded = [];

  constructor({send}) {
    this.#send = send;
    this.email = h('input', {type: 'email', id: 'bug-report-email', class: 'feedback-field', autocomplete: 'email', maxlength: 254});
    this.details = h('textarea', {id: 'bug-report-details', class: 'feedback-field', rows: 5, dir: 'auto'});
    this.categories = issueCategories.map((category) =>
        h('input', {type: 'checkbox', name: 'bug-report-category', value: category}));
    this.pictureInput = h('input', {type: 'file', accept: 'image/png,image/jpeg', multiple: true, hidden: true,
                                    onchange: () => this.#addPictures()});
    this.addPicture = h('button', {type: 'button', class: 'button quiet small', onclick: () => this.pictureInput.click()});
    this.pictureList = h('ul', {class: 'report-pictures'});
    this.status = h('p', {class: 'report-status', role: 'status'});
    this.sendButton = h('button', {type: 'button', class: 'button primary', onclick: () => this.#submit()});
    this.closeButton = h('button', {type: 'button', class: 'button quiet', onclick: () => this.close()});
    // The form's own words, which `relabel` sets: each element's by its key in the report form's texts.
    const worded = (element, words) => {
      this.#worded.push([element, words]);
      return element;
    };
    const keyed = (key, element) => worded(element, (texts) => texts[key]);
    this.element = h('div', {class: 'report-overlay', hidden: true},
        h('section', {class: 'report-form', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'bug-report-heading'},
          keyed('heading', h('h2', {id: 'bug-report-heading'})),
          keyed('intro', h('p', {class: 'report-hint'})),
          keyed('email', h('label', {for: 'bug-report-email'})), this.email,
          h('fieldset', {class: 'report-categories'}, keyed('categories', h('legend', {})),
            this.categories.map((box) => h('label', {}, box,
                                           worded(h('span', {}), (texts) => texts.categoryNames[box.value])))),
          keyed('details', h('label', {for: 'bug-report-details'})), this.details,
          h('div', {class: 'report-picture-row'}, keyed('pictures', h('span', {})), keyed('addPicture', this.addPicture),
            this.pictureInput),
          this.pictureList, this.status,
          h('div', {class: 'report-actions'}, keyed('close', this.closeButton), keyed('send', this.sendButton))));
    this.element.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') this.close();
    });
    this.relabel();
  }

  // Draws the form's words again in the page's language, keeping what the person wrote and chose.
  relabel() {
    for (const [element, words] of this.#worded) element.textContent = words(strings.bugReport);
    this.#renderPictures();
    this.#showStatus(this.#status.words, this.#status.isError);
  }

  get reportID() {
    return this.#reportID;
  }

  // Shows the form of `reportID`, empty, then fills in what its session suggests.
  async open(reportID) {
    this.#reportID = reportID;
    this.#pictures = [];
    this.email.value = '';
    this.details.value = '';
    for (const box of this.categories) box.checked = false;
    this.#renderPictures();
    this.#showStatus(() => '', false);
    this.sendButton.disabled = true;
    this.element.hidden = false;
    this.details.focus({preventScroll: true});
    try {
      const state = reportFormState(await this.#send(reportPrepareParams(reportID)));
      if (this.#reportID !== reportID) return;
      if (!this.email.value) this.email.value = state.email;
      if (!this.details.value) this.details.value = state.initialDetails;
      for (const box of this.categories) box.checked ||= box.value === state.initialCategory;
      this.#apply(state);
    } catch {
      if (this.#reportID === reportID) this.#apply(reportFormState(null));
    }
  }

  close() {
    this.element.hidden = true;
    this.#reportID = null;
  }

  async #submit() {
    const reportID = this.#reportID;
    if (!reportID) return;
    // The same words as the settings' report window, in the language of the page's texts.
    const filled = {email: this.email.value.trim(), details: this.details.value.trim()};
    const missing = missingReportFields(strings.language, filled);
    if (missing) {
      this.#showStatus(() => missingReportFields(strings.language, filled).text, true);
      (missing.field === 'email' ? this.email : this.details).focus();
      return;
    }
    const reasons = this.categories.filter((box) => box.checked).map((box) => box.value);
    this.sendButton.disabled = true;
    this.#showStatus(() => strings.bugReport.sending, false);
    let state;
    try {
      state = reportFormState(await this.#send(reportSubmitParams(reportID, {
        email: this.email.value, details: this.details.value, reasons, images: this.#pictures})));
    } catch {
      state = reportFormState({status: 'unknown'});
    }
    if (this.#reportID === reportID) this.#apply(state);
  }

  #apply(state) {
    this.sendButton.disabled = !state.canSend;
    this.#showStatus(() => strings.bugReport.statuses[state.status] ?? '',
                     state.status === 'failed' || state.status === 'unknown');
  }

  // `words()` gives the status's text in the page's language.
  #showStatus(words, isError) {
    this.#status = {words, isError};
    this.status.textContent = words();
    this.status.classList.toggle('is-error', isError);
  }

  async #addPictures() {
    const files = Array.from(this.pictureInput.files ?? []);
    this.pictureInput.value = '';
    for (const file of files) {
      if (this.#pictures.length >= maximumReportPictures) break;
      try {
        this.#pictures.push(await jpegPicture(file));
      } catch {
        this.#showStatus(() => strings.bugReport.pictureFailed, true);
      }
    }
    this.#renderPictures();
  }

  #renderPictures() {
    this.pictureList.replaceChildren(...this.#pictures.map((picture, index) =>
        h('li', {}, h('img', {src: picture.preview, alt: picture.name}),
          h('button', {type: 'button', class: 'button quiet small', onclick: () => {
            this.#pictures.splice(index, 1);
            this.#renderPictures();
          }}, strings.bugReport.remove))));
    this.addPicture.disabled = this.#pictures.length >= maximumReportPictures;
  }
}

import {permissionModes} from '../composer_commands.js';
import {strings} from '../strings.js';
import {attachmentChip, pendingChip} from './attachment_views.js';
import {h} from './dom.js';
import {keepLatePressesInOrder} from './late_press_order.js';

// The composer: the message field (a textarea with the class "composer-input", which the native side focuses
// for a new task), the attach controls and the chips of what goes with the next message, send / steer /
// queue, stop, the follow-up queue, and the model and permission choices.
export class ComposerView {
  state = {running: false, enabled: false, canSend: false};

  #hasAttachments = false;
  #canSend;
  // The runtime list's default model's own name, which its choice shows; null for the catalog's routes.
  #defaultModelName = null;
  #modelService = null;
  #queue = [];
  #chips = [];

  // `canSend` tells whether the conversation takes a message now: a send asks it then, rather than going by the
  // last drawing of the composer, which a page just made ready may not have had yet.
  constructor({onSubmit, canSend, onInterrupt, onModel, onMode, onService, onQueueStart, onQueueDelete, onPick, onPaste,
               onRemoveChip}) {
    this.#canSend = canSend;
    this.input = h('textarea', {class: 'composer-input', rows: 1, dir: 'auto'});
    keepLatePressesInOrder(this.input);
    this.followUp = h('input', {type: 'checkbox', class: 'follow-up-toggle'});
    this.sendButton = h('button', {type: 'submit', class: 'button primary send'});
    this.stopText = document.createTextNode('');
    this.stopButton = h('button', {type: 'button', class: 'button stop', hidden: true, onclick: () => onInterrupt()},
                        h('span', {class: 'stop-mark', 'aria-hidden': 'true'}), this.stopText);
    this.modelSelect = h('select', {class: 'choice-select', onchange: () => onModel(this.modelSelect.value)},
                         h('option', {value: ''}));
    // Shown once the native side reports a model service; fixed once the conversation has its thread.
    this.serviceSelect = h('select', {class: 'choice-select service-select', hidden: true,
                                      onchange: () => onService(this.serviceSelect.value)},
                           ['corvane', 'vodidud'].map((service) => h('option', {value: service})));
    this.modeSelect = h('select', {class: 'choice-select', onchange: () => onMode(this.modeSelect.value)},
                        permissionModes.map((mode) => h('option', {value: mode.id})));
    this.attachImagesButton = h('button', {type: 'button', class: 'button quiet small attach attach-images',
                                           onclick: () => onPick('images')},
                                h('span', {class: 'attach-mark attach-mark-image', 'aria-hidden': 'true'}));
    this.attachFilesButton = h('button', {type: 'button', class: 'button quiet small attach attach-files',
                                          onclick: () => onPick('filesAndFolders')},
                               h('span', {class: 'attach-mark attach-mark-file', 'aria-hidden': 'true'}));
    this.chipList = h('ul', {class: 'attachment-list composer-attachments', hidden: true});
    this.onRemoveChip = onRemoveChip;
    this.queueList = h('ul', {class: 'queue-list'});
    this.queueTitle = h('span', {});
    this.queueStartButton = h('button', {type: 'button', class: 'button quiet small', onclick: () => onQueueStart()});
    this.queuePanel = h('div', {class: 'queue', hidden: true},
                        h('div', {class: 'queue-header'}, this.queueTitle, this.queueStartButton), this.queueList);
    this.onQueueDelete = onQueueDelete;
    this.followUpText = h('span', {});
    this.followUpLabel = h('label', {class: 'follow-up', hidden: true}, this.followUp, this.followUpText);
    this.element = h('form', {class: 'composer'}, this.queuePanel,
                     h('div', {class: 'composer-box'}, this.chipList, this.input,
                       h('div', {class: 'composer-toolbar'},
                         h('div', {class: 'composer-choices'}, this.attachImagesButton, this.attachFilesButton,
                           this.serviceSelect, this.modelSelect, this.modeSelect, this.followUpLabel),
                         h('div', {class: 'composer-actions'}, this.stopButton, this.sendButton))));
    this.element.addEventListener('submit', (event) => {
      event.preventDefault();
      this.#submit(onSubmit);
    });
    this.input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !event.shiftKey && !event.isComposing) {
        event.preventDefault();
        this.#submit(onSubmit);
      }
    });
    this.input.addEventListener('input', () => this.#fit());
    this.input.addEventListener('paste', (event) => onPaste(event));
    this.followUp.addEventListener('change', () => this.update(this.state));
    this.relabel();
  }

  // Draws the composer's words again in the page's language, leaving what the person typed and chose.
  relabel() {
    this.input.setAttribute('aria-label', strings.composerLabel);
    this.stopText.textContent = strings.interrupt;
    this.modelSelect.setAttribute('aria-label', strings.model);
    this.modelSelect.options[0].textContent = this.#defaultModelName === null ? strings.defaultModel :
        strings.defaultNamed(this.#defaultModelName);
    this.serviceSelect.setAttribute('aria-label', strings.modelService.label);
    for (const option of this.serviceSelect.options) option.textContent = strings.modelService[option.value];
    this.modeSelect.setAttribute('aria-label', strings.permissions);
    for (const option of this.modeSelect.options) option.textContent = strings.modes[option.value];
    for (const [button, label] of [[this.attachImagesButton, strings.attachments.attachImages],
                                   [this.attachFilesButton, strings.attachments.attachFiles]]) {
      button.title = label;
      button.setAttribute('aria-label', label);
    }
    this.chipList.setAttribute('aria-label', strings.attachments.attachedList);
    this.queueTitle.textContent = strings.queueTitle;
    this.queueStartButton.textContent = strings.queueStart;
    this.followUpText.textContent = strings.followUp;
    this.update(this.state);
    this.setChips(this.#chips);
    this.setModelService(this.#modelService);
    this.setQueue(this.#queue);
  }

  #submit(onSubmit) {
    const text = this.input.value.trim();
    if ((!text && !this.#hasAttachments) || !this.#canSend()) return;
    if (onSubmit(text, {followUp: this.followUp.checked}) !== false) {
      this.input.value = '';
      this.#fit();
    }
  }

  #fit() {
    this.input.style.height = 'auto';
    this.input.style.height = `${Math.min(this.input.scrollHeight, 240)}px`;
  }

  // Reflects the conversation: typing works while the page is connected, sending once the agent is ready;
  // a running turn turns send into steer (or queue) and shows stop.
  update({running, enabled, canSend}) {
    this.state = {running, enabled, canSend};
    this.input.disabled = !enabled;
    this.attachImagesButton.disabled = !enabled;
    this.attachFilesButton.disabled = !enabled;
    this.sendButton.disabled = !enabled || !canSend;
    this.stopButton.hidden = !running;
    this.followUpLabel.hidden = !running;
    this.sendButton.textContent = running ? (this.followUp.checked ? strings.queue : strings.steer) : strings.send;
    this.input.placeholder = running ? strings.composerPlaceholderRunning : strings.composerPlaceholder;
  }

  // Inserts text at the caret, as a paste would have.
  insertText(text) {
    this.input.setRangeText(text, this.input.selectionStart, this.input.selectionEnd, 'end');
    this.#fit();
  }

  // The tray's chips: ready attachments (removable) and pastes being read (cancellable).
  setChips(chips) {
    this.#chips = chips;
    this.#hasAttachments = chips.some((chip) => chip.state === 'ready');
    this.chipList.hidden = chips.length === 0;
    this.chipList.replaceChildren(...chips.map((chip) => (chip.state === 'pending' ?
        pendingChip(chip, () => this.onRemoveChip(chip.key)) :
        attachmentChip(chip.attachment, {onRemove: () => this.onRemoveChip(chip.key)}))));
  }

  setModels(models, selected) {
    const standard = models.find((model) => model.isDefault);
    this.#defaultModelName = standard ? standard.label : null;
    this.modelSelect.replaceChildren(h('option', {value: ''}, standard ? strings.defaultNamed(standard.label) : strings.defaultModel),
                                     ...models.map((model) => h('option', {value: model.id, selected: model.id === selected},
                                                                  model.label)));
  }

  // The catalog's routes, grouped by provider; a route the agent cannot work with is shown but not offered.
  setCatalogModels(choices, selectedID) {
    const providers = [...new Set(choices.map((choice) => choice.provider))];
    const option = (choice) => h('option', {value: choice.id, selected: choice.id === selectedID, disabled: !choice.usable,
                                            title: choice.description || null}, choice.label);
    const grouped = providers.length > 1 ?
        providers.map((provider) => h('optgroup', {label: provider}, choices.filter((choice) => choice.provider === provider).map(option))) :
        choices.map(option);
    this.#defaultModelName = null;
    this.modelSelect.replaceChildren(h('option', {value: ''}, strings.defaultModel), ...grouped);
  }

  // The conversation's model service; a fixed one cannot be picked here.
  setModelService(view) {
    this.#modelService = view;
    this.serviceSelect.hidden = view === null;
    if (view === null) return;
    this.serviceSelect.value = view.service;
    this.serviceSelect.disabled = view.locked;
    this.serviceSelect.title = view.locked ? strings.modelService.locked : '';
  }

  setQueue(entries) {
    this.#queue = entries;
    this.queuePanel.hidden = entries.length === 0;
    this.queueList.replaceChildren(...entries.map((entry) =>
        h('li', {}, h('span', {class: 'queue-text', dir: 'auto'}, entry.text),
          h('button', {type: 'button', class: 'button quiet small', onclick: () => this.onQueueDelete(entry.id)},
            strings.queueDelete))));
  }
}

import {attachmentIconURL, attachmentImageURL, generatedImageURL, showsAsImage} from '../attachments.js';
import {strings} from '../strings.js';
import {h} from './dom.js';

// Attachment chips (in the composer and in the messages of the history) and generated images.

function chipBody(attachment) {
  if (showsAsImage(attachment)) {
    return [h('img', {class: 'chip-thumbnail', src: attachmentImageURL(attachment.path), alt: attachment.name})];
  }
  const detail = attachment.kind === 'pastedText' ? strings.attachments.pastedText(attachment.characterCount) : null;
  return [h('img', {class: 'chip-icon', src: attachmentIconURL(attachment.path), alt: '', 'aria-hidden': 'true'}),
          h('span', {class: 'chip-text'}, h('bdi', {class: 'chip-name'}, attachment.name),
            detail ? h('span', {class: 'chip-detail'}, detail) : null)];
}

// One attachment. `onOpen` makes it a button that opens the file; `onRemove` adds a remove control.
export function attachmentChip(attachment, {onOpen = null, onRemove = null} = {}) {
  const kindClass = showsAsImage(attachment) ? 'is-image' : 'is-file';
  const body = onOpen ?
      h('button', {type: 'button', class: 'chip-open', title: attachment.path, onclick: () => onOpen(attachment)},
        chipBody(attachment)) :
      h('span', {class: 'chip-open', title: attachment.path}, chipBody(attachment));
  return h('li', {class: `attachment-chip ${kindClass}`, dataset: {path: attachment.path}}, body,
           onRemove ? h('button', {type: 'button', class: 'chip-remove', 'aria-label': strings.attachments.remove(attachment.name),
                                   onclick: () => onRemove()}, '×') : null);
}

// A paste still being read: it can be cancelled.
export function pendingChip(chip, onCancel) {
  return h('li', {class: 'attachment-chip is-pending', role: 'status'},
           h('span', {class: 'chip-open'}, h('span', {class: 'chip-spinner', 'aria-hidden': 'true'}),
             h('span', {class: 'chip-text'}, h('span', {class: 'chip-name'}, strings.attachments[chip.activity]))),
           h('button', {type: 'button', class: 'chip-remove', 'aria-label': strings.attachments.cancelPaste,
                        onclick: () => onCancel()}, '×'));
}

export function attachmentList(attachments, options) {
  if (!attachments?.length) return null;
  return h('ul', {class: 'attachment-list'}, attachments.map((attachment) => attachmentChip(attachment, options)));
}

// An image the agent generated, with the action that shows its file in the file manager.
export function generatedImageFigure(fileName, onReveal) {
  return h('figure', {class: 'generated-image'},
           h('img', {src: generatedImageURL(fileName), alt: strings.attachments.generatedImage}),
           h('figcaption', {}, h('button', {type: 'button', class: 'button quiet small', onclick: () => onReveal(fileName)},
                                 strings.attachments.reveal)));
}

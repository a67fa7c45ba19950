// Attachments as the page handles them: the selections the native picker and paste answer with, the scheme
// URLs of their thumbnails and icons, the input items a message carries them in, the chips of the composer,
// and the attachments a thread's history names. Pure functions and state, so that they are tested without a
// document.

const selectionKinds = new Set(['images', 'audio', 'filesAndFolders', 'browserUploadSingleFile',
                                'browserUploadMultipleFiles']);

// A pasted text at least this long (in UTF-16 units) is kept as a record outside the composer.
export const pastedTextMinimumLength = 5000;
// What one paste may declare; the native side refuses more.
export const maximumPastedFiles = 32;
const maximumPastedNameLength = 1024;
const maximumMediaTypeLength = 255;

// The path token of the attachment and local-file schemes: the URL-safe base64 of the path's UTF-8 bytes,
// without padding.
export function pathToken(path) {
  let binary = '';
  for (const byte of new TextEncoder().encode(path)) binary += String.fromCharCode(byte);
  return btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

export function attachmentImageURL(path) {
  return `corvane-talvo-attachment-image://media/${pathToken(path)}`;
}

export function attachmentIconURL(path) {
  return `corvane-talvo-attachment-file://icon/${pathToken(path)}`;
}

export function localFileIconURL(path) {
  return `corvane-talvo-local-file://icon/${pathToken(path)}`;
}

// "imagegen-" and a lower-case version-4 UUID, ".png": the only names the generated-image scheme serves.
const generatedImageName = /^imagegen-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.png$/;

export function isGeneratedImageFileName(name) {
  return typeof name === 'string' && generatedImageName.test(name);
}

export function generatedImageURL(fileName) {
  return `wayfern-generated-image://media/${fileName}`;
}

function isAbsolutePath(path) {
  return typeof path === 'string' && path.startsWith('/') && !path.includes('\0');
}

function lastComponent(path) {
  const parts = path.split('/').filter(Boolean);
  return parts.length ? parts[parts.length - 1] : path;
}

// The selection objects of a pick or paste answer that are well formed, in order.
export function answeredSelections(answer) {
  const list = Array.isArray(answer?.attachments) ? answer.attachments : [];
  return list.filter((selection) => selection && typeof selection.id === 'string' && selectionKinds.has(selection.kind) &&
                                    typeof selection.name === 'string' && isAbsolutePath(selection.path) &&
                                    typeof selection.isDirectory === 'boolean')
      .map(({id, kind, name, path, isDirectory}) => ({id, kind, name, path, isDirectory}));
}

// How a chip shows an attachment: an image as a thumbnail, anything else as a file with its icon.
export function showsAsImage(attachment) {
  return attachment.kind === 'images' && !attachment.isDirectory;
}

function utf8Length(text) {
  return new TextEncoder().encode(text).length;
}

// A file named in a message: a text part that is the path alone, marked as one element over all of it, so
// that the native side reads it as a file mention of the message.
function fileMention(path) {
  return {type: 'text', text: path, text_elements: [{byteRange: {start: 0, end: utf8Length(path)}}]};
}

// The input item of one attachment: local images and audio by their path, everything else as a file mention.
export function attachmentInputItem(attachment) {
  if (attachment.kind === 'pastedText') return fileMention(attachment.path);
  if (attachment.isDirectory) return fileMention(attachment.path);
  if (attachment.kind === 'images') return {type: 'localImage', path: attachment.path};
  if (attachment.kind === 'audio') return {type: 'localAudio', path: attachment.path};
  return fileMention(attachment.path);
}

// A message's input: the typed text (when there is any), then its attachments in the order they were added.
export function messageInput(text, attachments = []) {
  const input = text ? [{type: 'text', text}] : [];
  return [...input, ...attachments.map(attachmentInputItem)];
}

// Whether a user message's text part is a file mention rather than typed text.
export function isFileMentionPart(part) {
  if (!part || part.type !== 'text' || typeof part.text !== 'string' || !isAbsolutePath(part.text)) return false;
  const elements = Array.isArray(part.text_elements) ? part.text_elements : [];
  return elements.length === 1 && elements[0]?.byteRange?.start === 0 &&
      elements[0]?.byteRange?.end === utf8Length(part.text);
}

// The attachments a user message of the history names, in content order: images, audio and file mentions.
export function messageAttachments(content) {
  if (!Array.isArray(content)) return [];
  const attachments = [];
  for (const part of content) {
    if (!part || typeof part !== 'object') continue;
    if ((part.type === 'localImage' || part.type === 'localAudio') && isAbsolutePath(part.path)) {
      attachments.push({kind: part.type === 'localImage' ? 'images' : 'audio', name: lastComponent(part.path),
                        path: part.path, isDirectory: false});
    } else if (isFileMentionPart(part)) {
      attachments.push({kind: 'filesAndFolders', name: lastComponent(part.text), path: part.text, isDirectory: false});
    }
  }
  return attachments;
}

// The generated images a value names (a tool's result), by file name, each once.
export function generatedImageNames(value, found = new Set(), depth = 0) {
  if (depth > 16) return [...found];
  if (typeof value === 'string') {
    const name = lastComponent(value);
    if (isGeneratedImageFileName(name)) found.add(name);
  } else if (Array.isArray(value)) {
    for (const element of value) generatedImageNames(element, found, depth + 1);
  } else if (value && typeof value === 'object') {
    for (const element of Object.values(value)) generatedImageNames(element, found, depth + 1);
  }
  return [...found];
}

// The file objects a paste declares: what the page saw in the clipboard or the drop, within the native
// side's limits (an unnamed image gets a name of its media type).
export function declaredPasteFiles(files) {
  return [...files].slice(0, maximumPastedFiles).map((file) => {
    const name = (file.name || `pasted.${(file.type.split('/')[1] || 'bin').replace(/[^a-z0-9]/gi, '')}`)
                     .replaceAll('\0', '').slice(0, maximumPastedNameLength);
    return {name, mediaType: file.type.replaceAll('\0', '').slice(0, maximumMediaTypeLength),
            byteCount: Number.isSafeInteger(file.size) && file.size >= 0 ? file.size : 0};
  });
}

// A "pastedText" record as a chip's attachment.
export function pastedTextAttachment(record) {
  if (!record || !isAbsolutePath(record.path) || !Number.isSafeInteger(record.characterCount)) return null;
  return {id: record.path, kind: 'pastedText', name: lastComponent(record.path), path: record.path, isDirectory: false,
          characterCount: record.characterCount, preview: typeof record.preview === 'string' ? record.preview : ''};
}

// The chips above the composer: attachments ready to go with the next message, and pastes still being read
// (which can be cancelled). An attachment is held once per path.
export class AttachmentTray {
  #chips = [];
  #sequence = 0;

  get chips() {
    return this.#chips;
  }

  get ready() {
    return this.#chips.filter((chip) => chip.state === 'ready').map((chip) => chip.attachment);
  }

  get isEmpty() {
    return this.#chips.length === 0;
  }

  add(attachments) {
    this.#chips.push(...this.#newChips(attachments));
  }

  // A paste whose answer has not come; its key settles it. `activity` names what its chip says: "pasting"
  // (files or an image) or "pastingText" (a long text kept as a record).
  addPending(activity) {
    const key = `p${++this.#sequence}`;
    this.#chips.push({key, state: 'pending', activity, requestID: null});
    return key;
  }

  setRequestID(key, requestID) {
    const chip = this.#find(key);
    if (chip?.state === 'pending') chip.requestID = requestID;
  }

  pending(key) {
    const chip = this.#find(key);
    return chip?.state === 'pending' ? chip : null;
  }

  // The pending paste's answer: its place in the tray takes the attachments. False when the person removed
  // the pending chip meanwhile (the answer is then dropped).
  settle(key, attachments) {
    const index = this.#chips.findIndex((chip) => chip.key === key && chip.state === 'pending');
    if (index < 0) return false;
    this.#chips.splice(index, 1, ...this.#newChips(attachments));
    return true;
  }

  remove(key) {
    const chip = this.#find(key);
    this.#chips = this.#chips.filter((candidate) => candidate.key !== key);
    return chip ?? null;
  }

  // The ready attachments go with a message; pending pastes stay.
  takeReady() {
    const ready = this.ready;
    this.#chips = this.#chips.filter((chip) => chip.state !== 'ready');
    return ready;
  }

  #newChips(attachments) {
    const chips = [];
    const held = (path) => [...this.#chips, ...chips].some((chip) => chip.state === 'ready' && chip.attachment.path === path);
    for (const attachment of attachments) {
      if (!held(attachment.path)) chips.push({key: `a${++this.#sequence}`, state: 'ready', attachment});
    }
    return chips;
  }

  #find(key) {
    return this.#chips.find((chip) => chip.key === key);
  }
}

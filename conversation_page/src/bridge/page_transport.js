import {FrameAssembler} from './frame_assembler.js';

// The receiving end of native deliveries: checks every call against the document generation and the
// transfer epoch, joins framed transfers, and hands each accepted message object to `onMessage` in the
// order the calls arrive. Every answer is given synchronously, so no native delivery slot waits on the
// page's rendering.
export class PageTransport {
  #generation;
  #epoch;
  #invalidated = false;
  #frames = new FrameAssembler();
  #onMessage;
  #onInvalidated;
  #onRefusal;

  constructor({generation, transferEpoch, onMessage, onInvalidated = () => {}, onRefusal = () => {}}) {
    this.#generation = generation;
    this.#epoch = transferEpoch;
    this.#onMessage = onMessage;
    this.#onInvalidated = onInvalidated;
    this.#onRefusal = onRefusal;
  }

  get generation() {
    return this.#generation;
  }

  get transferEpoch() {
    return this.#epoch;
  }

  get invalidated() {
    return this.#invalidated;
  }

  get pendingTransfers() {
    return this.#frames.pendingTransfers;
  }

  #isCurrent(generation, epoch) {
    return !this.#invalidated && typeof this.#generation === 'string' && generation === this.#generation &&
        epoch === this.#epoch;
  }

  receiveJSON(generation, transferEpoch, json) {
    if (!this.#isCurrent(generation, transferEpoch) || typeof json !== 'string') return false;
    return this.#dispatchText(json);
  }

  receiveFrame(frame) {
    if (frame === null || typeof frame !== 'object') return false;
    if (!this.#isCurrent(frame.generation, frame.transferEpoch)) return false;
    const {accepted, text} = this.#frames.accept(frame);
    if (!accepted) {
      this.#onRefusal();
      return false;
    }
    return text === undefined ? true : this.#dispatchText(text);
  }

  resetTransfers(generation, currentEpoch, nextEpoch) {
    if (!this.#isCurrent(generation, currentEpoch)) return false;
    if (typeof nextEpoch !== 'string' || nextEpoch.length === 0) return false;
    this.#epoch = nextEpoch;
    this.#frames.clear();
    return true;
  }

  invalidateDocument(generation, transferEpoch) {
    if (!this.#isCurrent(generation, transferEpoch)) return false;
    this.#invalidated = true;
    this.#frames.clear();
    this.#onInvalidated();
    return true;
  }

  #dispatchText(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch {
      this.#onRefusal();
      return false;
    }
    if (message === null || typeof message !== 'object' || Array.isArray(message) ||
        typeof message.type !== 'string') {
      this.#onRefusal();
      return false;
    }
    if (message.type === 'scopeTransition' && !this.#switchScope(message)) {
      this.#onRefusal();
      return false;
    }
    try {
      this.#onMessage(message);
    } catch (error) {
      // A rendering fault must not make the native side resend the same message for ever.
      console.error('conversation page: message handling failed', message.type, error);
    }
    return true;
  }

  // A first message moved the page into its thread's scope: later calls carry the new identifiers.
  #switchScope(message) {
    if (typeof message.generation !== 'string' || typeof message.transferEpoch !== 'string') return false;
    if (message.generation.length === 0 || message.transferEpoch.length === 0) return false;
    this.#generation = message.generation;
    this.#epoch = message.transferEpoch;
    this.#frames.clear();
    return true;
  }
}

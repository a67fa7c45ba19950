// Joins the base64 frames of large deliveries. Frames of one transfer arrive one at a time in index
// order; frames of different transfers may interleave. The bytes are joined before the text is decoded,
// because a frame boundary can fall inside a multi-byte character.

const base64Pattern = /^[A-Za-z0-9+/]*={0,2}$/;

function decodeBase64(text) {
  if (typeof text !== 'string' || text.length % 4 !== 0 || !base64Pattern.test(text)) return null;
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

function isCount(value) {
  return Number.isSafeInteger(value) && value >= 1;
}

export class FrameAssembler {
  #transfers = new Map();

  // Takes one frame (already checked for its generation and epoch). Returns {accepted, text} where text is
  // the whole JSON text once the last frame arrived, or {accepted: false} for a frame out of step.
  accept(frame) {
    const {transferID, index, count} = frame;
    if (typeof transferID !== 'string' || transferID.length === 0) return {accepted: false};
    if (!isCount(count) || !Number.isSafeInteger(index) || index < 0 || index >= count) return {accepted: false};
    const transfer = this.#transfers.get(transferID) ?? {count, parts: [], byteLength: 0};
    if (transfer.count !== count || transfer.parts.length !== index) {
      this.#transfers.delete(transferID);
      return {accepted: false};
    }
    const bytes = decodeBase64(frame.base64);
    if (bytes === null) {
      this.#transfers.delete(transferID);
      return {accepted: false};
    }
    transfer.parts.push(bytes);
    transfer.byteLength += bytes.length;
    if (index + 1 < count) {
      this.#transfers.set(transferID, transfer);
      return {accepted: true};
    }
    this.#transfers.delete(transferID);
    const joined = new Uint8Array(transfer.byteLength);
    let offset = 0;
    for (const part of transfer.parts) {
      joined.set(part, offset);
      offset += part.length;
    }
    try {
      return {accepted: true, text: new TextDecoder('utf-8', {fatal: true}).decode(joined)};
    } catch {
      return {accepted: false};
    }
  }

  get pendingTransfers() {
    return this.#transfers.size;
  }

  clear() {
    this.#transfers.clear();
  }
}

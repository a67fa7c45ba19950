// Packs the page's script chunks into the one archive file the application ships, with its JSON inventory:
// the chunks' bytes back to back in path order, and for each its path, offset and length.

export const archiveName = 'WayfernConversationChunks.bin';
export const inventoryName = 'WayfernConversationChunkInventory.json';
export const chunkPrefix = 'ConversationWebChunks/';
export const maximumChunks = 512;
export const maximumArchiveBytes = 16 * 1024 * 1024;
const maximumPathBytes = 200;

export function isValidChunkPath(path) {
  if (!path.startsWith(chunkPrefix) || !path.endsWith('.js')) return false;
  if (Buffer.byteLength(path, 'utf8') > maximumPathBytes) return false;
  const name = path.slice(chunkPrefix.length);
  return name.length > 0 && /^[A-Za-z0-9._-]+$/.test(name);
}

// chunks: [{name, bytes}] with file names under the chunk folder. Returns {archive, inventory}.
export function packChunkArchive(chunks) {
  if (chunks.length === 0 || chunks.length > maximumChunks) {
    throw new Error(`the archive holds 1 to ${maximumChunks} chunks, not ${chunks.length}`);
  }
  const entries = chunks.map(({name, bytes}) => ({path: `${chunkPrefix}${name}`, bytes: Buffer.from(bytes)}));
  entries.sort((left, right) => (left.path < right.path ? -1 : left.path > right.path ? 1 : 0));
  const resources = [];
  let offset = 0;
  for (const [index, entry] of entries.entries()) {
    if (!isValidChunkPath(entry.path)) throw new Error(`not a valid chunk path: ${entry.path}`);
    if (index > 0 && entries[index - 1].path === entry.path) throw new Error(`chunk given twice: ${entry.path}`);
    if (entry.bytes.length === 0) throw new Error(`empty chunk: ${entry.path}`);
    resources.push({path: entry.path, offset, length: entry.bytes.length});
    offset += entry.bytes.length;
  }
  if (offset > maximumArchiveBytes) throw new Error(`the chunks take ${offset} bytes; the archive holds at most ${maximumArchiveBytes}`);
  return {
    archive: Buffer.concat(entries.map((entry) => entry.bytes)),
    inventory: {schemaVersion: 1, archive: archiveName, resources},
  };
}

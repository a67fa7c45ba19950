// Builds the conversation page into a resource folder: the document, its style sheet and first script as
// plain files, and the script chunks packed into the archive and inventory.
//   node build_page.mjs --out <folder> --node-modules <folder>
import {mkdir, readFile, rename, rm, writeFile} from 'node:fs/promises';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {parseArgs} from 'node:util';

import {archiveName, inventoryName, packChunkArchive} from './chunk_archive.mjs';

const sourceRoot = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'src');
const {values: options} = parseArgs({options: {'out': {type: 'string'}, 'node-modules': {type: 'string'}}});
if (!options.out || !options['node-modules']) {
  console.error('usage: build_page.mjs --out <folder> --node-modules <folder>');
  process.exit(2);
}
const nodeModules = path.resolve(options['node-modules']);
const {build} = await import(path.join(nodeModules, 'esbuild', 'lib', 'main.js'));

// Chunks in load order: the app starts itself when its chunk runs, so it comes last.
const chunks = [
  {name: 'markdown.js', entry: 'markdown/main.js'},
  {name: 'conversation.js', entry: 'app/main.js'},
];

async function bundle(entry, define = {}) {
  const result = await build({
    entryPoints: [path.join(sourceRoot, entry)],
    bundle: true,
    format: 'iife',
    platform: 'browser',
    target: ['es2022'],
    minify: true,
    legalComments: 'inline',
    write: false,
    nodePaths: [nodeModules],
    define,
    logLevel: 'warning',
  });
  return result.outputFiles[0].contents;
}

const outputs = new Map();
outputs.set('WayfernConversation.html', await readFile(path.join(sourceRoot, 'conversation.html')));
outputs.set('WayfernConversation.css', await readFile(path.join(sourceRoot, 'conversation.css')));
outputs.set('WayfernConversation.js',
            await bundle('bootstrap/main.js', {CONVERSATION_CHUNKS: JSON.stringify(chunks.map((chunk) => chunk.name))}));
const packed = packChunkArchive(await Promise.all(chunks.map(async (chunk) => ({name: chunk.name, bytes: await bundle(chunk.entry)}))));
outputs.set(archiveName, packed.archive);
outputs.set(inventoryName, `${JSON.stringify(packed.inventory, null, 2)}\n`);

// Written beside the folder first and moved into place, so the folder never holds half a build.
const out = path.resolve(options.out);
const staging = `${out}.staging`;
await rm(staging, {recursive: true, force: true});
await mkdir(staging, {recursive: true});
for (const [name, contents] of outputs) await writeFile(path.join(staging, name), contents);
await rm(out, {recursive: true, force: true});
await rename(staging, out);

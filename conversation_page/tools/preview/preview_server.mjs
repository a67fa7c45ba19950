// Serves a built conversation page to a plain browser with the stand-in native side of preview_setup.js,
// and optionally takes screenshots of it with headless Chromium.
//   node preview_server.mjs --resources <folder> [--screenshots <folder>]
import {execFile} from 'node:child_process';
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {parseArgs} from 'node:util';
import {promisify} from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
const {values: options} = parseArgs({options: {resources: {type: 'string'}, screenshots: {type: 'string'}, chromium: {type: 'string', default: '/usr/bin/chromium'}}});
if (!options.resources) {
  console.error('usage: preview_server.mjs --resources <folder> [--screenshots <folder>]');
  process.exit(2);
}

const types = {'.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8', '.js': 'text/javascript; charset=utf-8'};

async function chunkFiles() {
  const inventory = JSON.parse(await readFile(path.join(options.resources, 'WayfernConversationChunkInventory.json'), 'utf8'));
  const archive = await readFile(path.join(options.resources, inventory.archive));
  return new Map(inventory.resources.map((resource) => [`/${resource.path}`, archive.subarray(resource.offset, resource.offset + resource.length)]));
}

const chunks = await chunkFiles();
const server = createServer(async (request, response) => {
  const url = new URL(request.url, 'http://preview');
  try {
    let body;
    if (url.pathname === '/preview_setup.js') {
      body = await readFile(path.join(here, 'preview_setup.js'));
    } else if (chunks.has(url.pathname)) {
      body = chunks.get(url.pathname);
    } else if (url.pathname === '/WayfernConversation.html') {
      // The native side injects the globals before any script; here a script of the same origin does it.
      body = (await readFile(path.join(options.resources, 'WayfernConversation.html'), 'utf8'))
                 .replace('<script src="WayfernConversation.js">', '<script src="preview_setup.js"></script>\n<script src="WayfernConversation.js">');
    } else {
      body = await readFile(path.join(options.resources, path.basename(url.pathname)));
    }
    response.writeHead(200, {'content-type': types[path.extname(url.pathname)] ?? 'application/octet-stream'});
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/WayfernConversation.html`;

if (!options.screenshots) {
  console.log(`serving ${base}`);
} else {
  const run = promisify(execFile);
  const shots = [
    {name: 'conversation-light.png', query: '', flags: []},
    {name: 'conversation-dark.png', query: '', flags: ['--force-dark-mode', '--blink-settings=preferredColorScheme=0']},
    {name: 'conversation-error-light.png', query: '?error=1', flags: []},
    {name: 'conversation-rtl-dark.png', query: '?language=ar', flags: ['--force-dark-mode', '--blink-settings=preferredColorScheme=0']},
  ];
  for (const shot of shots) {
    await run(options.chromium, ['--headless=new', '--no-sandbox', '--disable-gpu', '--hide-scrollbars', '--window-size=900,1200',
                                 '--virtual-time-budget=4000', ...shot.flags, `--screenshot=${path.join(options.screenshots, shot.name)}`,
                                 base + shot.query], {timeout: 60000});
  }
  server.close();
}

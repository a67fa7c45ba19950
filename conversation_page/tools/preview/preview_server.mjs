// Serves a built conversation page to a plain browser, with preview_setup.js standing in for the native
// side, and runs headless Chromium on it.
import {execFile} from 'node:child_process';
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';

import {chromiumEnvironment} from './chromium_process.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const types = {'.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8', '.js': 'text/javascript; charset=utf-8'};
const run = promisify(execFile);

async function chunkFiles(resources) {
  const inventory = JSON.parse(await readFile(path.join(resources, 'WayfernConversationChunkInventory.json'), 'utf8'));
  const archive = await readFile(path.join(resources, inventory.archive));
  return new Map(inventory.resources.map((resource) =>
      [`/${resource.path}`, archive.subarray(resource.offset, resource.offset + resource.length)]));
}

// Serves the resource folder on a loopback port; answers {url, close}.
export async function startPreviewServer(resources) {
  const chunks = await chunkFiles(resources);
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
        body = (await readFile(path.join(resources, 'WayfernConversation.html'), 'utf8'))
                   .replace('<script src="WayfernConversation.js">',
                            '<script src="preview_setup.js"></script>\n<script src="WayfernConversation.js">');
      } else {
        body = await readFile(path.join(resources, path.basename(url.pathname)));
      }
      response.writeHead(200, {'content-type': types[path.extname(url.pathname)] ?? 'application/octet-stream'});
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/WayfernConversation.html`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

const chromiumFlags = ['--headless=new', '--no-sandbox', '--disable-gpu', '--hide-scrollbars', '--window-size=900,1200',
                       '--virtual-time-budget=4000'];
export const darkAppearance = ['--force-dark-mode', '--blink-settings=preferredColorScheme=0'];

export async function dumpDom(chromium, url, flags = []) {
  const {stdout} = await run(chromium, [...chromiumFlags, ...flags, '--dump-dom', url],
                             {timeout: 60000, maxBuffer: 16 << 20, env: chromiumEnvironment});
  return stdout;
}

export async function screenshot(chromium, url, file, flags = []) {
  await run(chromium, [...chromiumFlags, ...flags, `--screenshot=${file}`, url], {timeout: 60000, env: chromiumEnvironment});
}

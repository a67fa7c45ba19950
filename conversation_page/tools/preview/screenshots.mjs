// Screenshots of a built conversation page in light and dark appearance, and in Arabic and Hebrew.
//   node screenshots.mjs --resources <folder> --out <folder> [--chromium <program>]
import path from 'node:path';
import {parseArgs} from 'node:util';

import {darkAppearance, screenshot, startPreviewServer} from './preview_server.mjs';

const {values: options} = parseArgs({options: {resources: {type: 'string'}, out: {type: 'string'},
                                               chromium: {type: 'string', default: '/usr/bin/chromium'}}});
if (!options.resources || !options.out) {
  console.error('usage: screenshots.mjs --resources <folder> --out <folder> [--chromium <program>]');
  process.exit(2);
}
const server = await startPreviewServer(options.resources);
const shots = [
  ['conversation-light.png', '', []],
  ['conversation-dark.png', '', darkAppearance],
  ['conversation-error-light.png', '?error=1', []],
  ['conversation-arabic-dark.png', '?language=ar', darkAppearance],
  ['new-conversation-light.png', '?new=1', []],
  ['history-light.png', '?history=1', []],
  ['browser-forms-light.png', '?browser=1', []],
  ['browser-forms-dark.png', '?browser=1', darkAppearance],
  ['browser-forms-arabic-light.png', '?browser=1&language=ar', []],
  ['browser-forms-answered-light.png', '?browser=1&answered=1&setupStatus=installed', []],
  ['browser-forms-answered-dark.png', '?browser=1&answered=1&setupStatus=installed', darkAppearance],
  ['browser-forms-answered-arabic-dark.png', '?browser=1&answered=1&setupStatus=installed&language=ar', darkAppearance],
  ['browser-forms-named-light.png', '?browser=1&browserName=Chromium', []],
  ['browser-forms-named-dark.png', '?browser=1&browserName=Chromium', darkAppearance],
  ['browser-forms-named-arabic-light.png', '?browser=1&browserName=Chromium&language=ar', []],
  ['browser-forms-asked-again-light.png', '?browser=1&browserName=Chromium&setupAgain=1', []],
  ['browser-forms-asked-again-dark.png', '?browser=1&browserName=Chromium&setupAgain=1', darkAppearance],
  ['browser-forms-asked-again-arabic-light.png', '?browser=1&browserName=Chromium&setupAgain=1&language=ar', []],
  ['history-dark.png', '?history=1', darkAppearance],
  ['history-arabic-dark.png', '?history=1&language=ar', darkAppearance],
  ['tool-calls-light.png', '?tools=1', []],
  ['tool-calls-dark.png', '?tools=1', darkAppearance],
  ['tool-calls-arabic-light.png', '?tools=1&language=ar', []],
  ['table-light.png', '?table=1', []],
  ['table-arabic-dark.png', '?table=1&language=ar', darkAppearance],
  ['approved-arabic-light.png', '?approve=1&language=ar', []],
  ['conversation-hebrew-light.png', '?language=he', []],
  ['new-conversation-hebrew-dark.png', '?new=1&catalog=1&language=he', darkAppearance],
  ['browser-forms-named-hebrew-light.png', '?browser=1&browserName=Chromium&language=he', []],
  ['tool-calls-hebrew-dark.png', '?tools=1&language=he', darkAppearance],
  ['history-hebrew-light.png', '?history=1&language=he', []],
  ['signed-out-arabic-light.png', '?new=1&signedOut=1&capture=1&language=ar', []],
];
try {
  for (const [name, query, flags] of shots) await screenshot(options.chromium, server.url + query, path.join(options.out, name), flags);
} finally {
  await server.close();
}

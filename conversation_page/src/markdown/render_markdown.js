import DOMPurify from 'dompurify';
import {Marked} from 'marked';

import {externalLinkAddress} from './external_link.js';
import {localFilePath} from './local_file_link.js';

// Markdown of the agent's messages, rendered with marked and sanitised with DOMPurify before it reaches the
// document. Links the native side opens in the browser stay links, with the address it will be handed; links to
// local paths become local-file links the native side opens (no address the web view could load); any other
// link keeps only its text. Images, forms, frames, scripts and inline styles never survive.

const marked = new Marked({gfm: true, breaks: false, async: false});

const purifier = DOMPurify(window);
purifier.addHook('afterSanitizeAttributes', (node) => {
  if (node.tagName === 'A') {
    const href = node.getAttribute('href');
    const address = externalLinkAddress(href);
    const localPath = address === null ? localFilePath(href) : null;
    if (localPath !== null) {
      node.removeAttribute('href');
      node.setAttribute('class', 'local-file-link');
      node.setAttribute('data-local-path', localPath);
      node.setAttribute('role', 'link');
      node.setAttribute('tabindex', '0');
      node.setAttribute('title', localPath);
    } else if (address === null) {
      node.removeAttribute('href');
    } else {
      node.setAttribute('href', address);
      node.setAttribute('rel', 'noreferrer noopener');
    }
    node.removeAttribute('target');
  }
});

const sanitiseOptions = Object.freeze({
  RETURN_DOM_FRAGMENT: true,
  FORBID_TAGS: ['style', 'img', 'picture', 'video', 'audio', 'source', 'iframe', 'frame', 'object', 'embed', 'form',
                'input', 'button', 'select', 'textarea', 'svg', 'math', 'link', 'meta', 'base'],
  FORBID_ATTR: ['style', 'srcset', 'action', 'formaction', 'id', 'name'],
  ALLOW_DATA_ATTR: false,
});

// A sanitised document fragment for the Markdown text.
export function renderMarkdown(text) {
  const html = marked.parse(typeof text === 'string' ? text : '');
  return purifier.sanitize(html, sanitiseOptions);
}

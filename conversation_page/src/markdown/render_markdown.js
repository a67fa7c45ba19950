import DOMPurify from 'dompurify';
import {Marked} from 'marked';

import {externalLinkAddress} from './external_link.js';

// Markdown of the agent's messages, rendered with marked and sanitised with DOMPurify before it reaches the
// document. Links the native side opens in the browser stay links, with the address it will be handed; any other
// link keeps only its text. Images, forms, frames, scripts and inline styles never survive.

const marked = new Marked({gfm: true, breaks: false, async: false});

const purifier = DOMPurify(window);
purifier.addHook('afterSanitizeAttributes', (node) => {
  if (node.tagName === 'A') {
    const address = externalLinkAddress(node.getAttribute('href'));
    if (address === null) {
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

import {failureText} from './failure_texts.js';
import {informationBlockFileRequest} from './information_block_preview.js';
import {h} from './view/dom.js';

export const informationBlockFileHandlerName = 'wayfernInformationBlockFile';

// Shows the block and opens the local files it names: a click opens one with its application, the context
// menu shows the file's menu. A request that fails says so under the block.
export class InformationBlockPreviewApp {
  #generation;
  #post;
  #status = h('p', {class: 'preview-status', role: 'status'});

  constructor({generation, post}) {
    this.#generation = generation;
    this.#post = post;
  }

  show(block, renderMarkdown) {
    document.title = block.title;
    document.body.classList.add('is-information-block-preview');
    const body = h('div', {class: 'preview-markdown markdown'});
    const fragment = renderMarkdown(block.markdown);
    if (fragment) body.append(fragment);
    const images = block.images.map((source) => h('img', {class: 'preview-image', src: source, alt: ''}));
    document.body.replaceChildren(h('article', {class: 'preview'}, h('h1', {class: 'preview-title'}, block.title), body,
                                    ...images, this.#status));
    document.addEventListener('click', (event) => this.#openFile(event, null));
    document.addEventListener('contextmenu', (event) => this.#openFile(event, event));
  }

  async #openFile(event, menuAt) {
    const link = event.target instanceof Element ? event.target.closest('.local-file-link') : null;
    const path = link?.dataset.localPath;
    if (!path) return;
    event.preventDefault();
    this.#status.textContent = '';
    try {
      await this.#post(informationBlockFileRequest(this.#generation, path, menuAt));
    } catch (failure) {
      this.#status.textContent = failureText(failure?.message || 'localFileOpenFailed');
    }
  }
}

import {ConversationApp} from './conversation_app.js';
import {informationBlockPreview} from './information_block_preview.js';
import {InformationBlockPreviewApp, informationBlockFileHandlerName} from './preview_app.js';

// A preview window's page gets its block from the native side and shows only that; any other page is a
// conversation.
function startPreview(block, renderMarkdown) {
  const post = (body) => {
    const handler = window.webkit?.messageHandlers?.[informationBlockFileHandlerName];
    if (!handler) return Promise.reject(new Error('localFileOpenFailed'));
    return handler.postMessage(body);
  };
  new InformationBlockPreviewApp({generation: window.WayfernDocumentGeneration, post}).show(block, renderMarkdown);
}

window.WayfernConversationModules.provide('conversation', Object.freeze({
  start(host, modules) {
    const renderMarkdown = modules.markdown?.renderMarkdown ?? (() => null);
    const block = informationBlockPreview(window.WayfernInformationBlockPreview);
    if (block !== null) {
      startPreview(block, renderMarkdown);
      return;
    }
    host.start(new ConversationApp(host, {renderMarkdown}));
  },
}));

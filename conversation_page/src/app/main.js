import {ConversationApp} from './conversation_app.js';

window.WayfernConversationModules.provide('conversation', Object.freeze({
  start(host, modules) {
    const renderMarkdown = modules.markdown?.renderMarkdown ?? (() => null);
    host.start(new ConversationApp(host, {renderMarkdown}));
  },
}));

import {renderMarkdown} from './render_markdown.js';

window.WayfernConversationModules.provide('markdown', Object.freeze({renderMarkdown}));

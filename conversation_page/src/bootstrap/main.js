import {PageHost} from '../bridge/page_host.js';

// The page's first script: the native side may call it as soon as the document exists, so it defines the
// delivery functions before anything else, then loads the conversation app from the script chunks.

function postToNative(body) {
  const handler = window.webkit?.messageHandlers?.wayfernConversation;
  if (!handler) throw new Error('the native message handler is not available');
  handler.postMessage(body);
}

const host = new PageHost({
  globals: {
    generation: window.WayfernDocumentGeneration,
    transferEpoch: window.WayfernTransferEpoch,
    diagnosticsEnabled: window.WayfernDiagnosticsEnabled === true,
    preparationPaths: window.WayfernPreparationPaths ?? {},
    language: typeof window.WayfernLanguage === 'string' ? window.WayfernLanguage : 'en',
  },
  post: postToNative,
  // The native composer focus check compares these globals with the item's current document.
  onScope: (generation, transferEpoch) => {
    window.WayfernDocumentGeneration = generation;
    window.WayfernTransferEpoch = transferEpoch;
  },
});

Object.defineProperty(window, 'WayfernConversationNative', {
  value: host.nativeInterface, writable: false, configurable: false, enumerable: true,
});

const modules = {};
Object.defineProperty(window, 'WayfernConversationModules', {
  value: Object.freeze({
    host,
    provide(name, module) {
      modules[name] = module;
      if (name === 'conversation') module.start(host, modules);
    },
  }),
  writable: false, configurable: false, enumerable: false,
});

// Chunks run in list order; the conversation chunk comes last and starts the app.
for (const chunk of CONVERSATION_CHUNKS) {
  const script = document.createElement('script');
  script.src = `ConversationWebChunks/${chunk}`;
  script.async = false;
  script.addEventListener('error', () => {
    document.documentElement.dataset.pageLoadFailed = chunk;
    console.error('conversation page: cannot load', chunk);
  });
  document.head.append(script);
}

#pragma once
// What every conversation-style web view of the process shares: one web context with the five custom
// URL schemes registered on it, and one web process with its ephemeral network session, so that opening
// or switching a conversation starts no process. The engine registers scheme handlers per context, not
// per view, so each request is routed to the handlers attached to the view that made it; each view keeps
// its own settings, user content manager (page globals, script message handler) and file-access
// handlers, and every page gets its content security policy from the bundle scheme.
#include <memory>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace wayfern {

class ConversationWebBundleSchemeHandler;
struct ConversationFileAccessHandlers;

inline constexpr const char* kConversationGeneratedImageScheme = "wayfern-generated-image";
inline constexpr const char* kConversationAttachmentImageScheme = "corvane-talvo-attachment-image";
inline constexpr const char* kConversationAttachmentFileScheme = "corvane-talvo-attachment-file";
inline constexpr const char* kConversationLocalFileScheme = "corvane-talvo-local-file";

// The base of the blank documents that keep the shared process running: the page's own site, so that the
// engine, which gives each site its own process, loads the page into that process instead of starting one.
inline constexpr const char* kConversationBlankDocumentBase = "wayfern-conversation://bundle/";

// Main thread; made on first use and kept for the process.
WebKitWebContext* conversationWebContext();

// A new conversation-style web view related to the process's anchor view: the anchor's web process and
// network session serve it. The anchor, made on first use with an ephemeral session, loads a blank
// document (at `kConversationBlankDocumentBase`) at once so its process runs, loads it again when that
// process ends, and is kept for the process. The caller owns the returned reference.
WebKitWebView* makeConversationWebViewInSharedProcess(WebKitSettings* settings, WebKitUserContentManager* contentManager);

// The bundle handler that serves `view`'s requests; the view keeps it alive until it is destroyed.
void attachConversationWebBundleHandler(WebKitWebView* view, std::shared_ptr<ConversationWebBundleSchemeHandler> handler);
std::shared_ptr<ConversationWebBundleSchemeHandler> conversationWebBundleHandlerOf(WebKitWebView* view);

// The file-access handlers that serve `view`'s generated-image, attachment and local-file requests; the
// view keeps them alive until it is destroyed.
void attachConversationFileAccess(WebKitWebView* view, std::shared_ptr<ConversationFileAccessHandlers> handlers);
std::shared_ptr<ConversationFileAccessHandlers> conversationFileAccessOf(WebKitWebView* view);

}  // namespace wayfern

#pragma once
// What every conversation-style web view of the process shares: one web context (so the first
// view can reuse a warmed web process) with the five custom URL schemes registered on it. The engine
// registers scheme handlers per context, not per view, so each request is routed to the handler
// attached to the view that made it.
#include <memory>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

class ConversationWebBundleSchemeHandler;
struct ConversationFileAccessHandlers;

inline constexpr const char* kConversationGeneratedImageScheme = "wayfern-generated-image";
inline constexpr const char* kConversationAttachmentImageScheme = "corvane-talvo-attachment-image";
inline constexpr const char* kConversationAttachmentFileScheme = "corvane-talvo-attachment-file";
inline constexpr const char* kConversationLocalFileScheme = "corvane-talvo-local-file";

// Main thread; made on first use and kept for the process.
WebKitWebContext* conversationWebContext();

// The bundle handler that serves `view`'s requests; the view keeps it alive until it is destroyed.
void attachConversationWebBundleHandler(WebKitWebView* view, std::shared_ptr<ConversationWebBundleSchemeHandler> handler);
std::shared_ptr<ConversationWebBundleSchemeHandler> conversationWebBundleHandlerOf(WebKitWebView* view);

// The file-access handlers that serve `view`'s generated-image, attachment and local-file requests; the
// view keeps them alive until it is destroyed.
void attachConversationFileAccess(WebKitWebView* view, std::shared_ptr<ConversationFileAccessHandlers> handlers);
std::shared_ptr<ConversationFileAccessHandlers> conversationFileAccessOf(WebKitWebView* view);

}  // namespace wayfern

#include "app/conversation/page_bridge/web_view/conversation_web_view_environment.hpp"

#include <webkit/webkit.h>

#include <string>

#include "app/conversation/page_bridge/web_view/conversation_web_bundle_scheme_handler.hpp"

namespace wayfern {
namespace {

GQuark bundleHandlerQuark() {
  static const GQuark quark = g_quark_from_static_string("wayfern-conversation-web-bundle-handler");
  return quark;
}

void serveBundleRequest(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const auto handler = view ? conversationWebBundleHandlerOf(view) : nullptr;
  if (!handler) {
    GError* error = conversationWebBundleError({ConversationWebBundleFailure::Case::invalidRequest, {}});
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  handler->start(request);
}

// The generated-image, attachment and local-file schemes have no handler objects yet: their
// requests fail, so the page shows a missing image or file rather than anything unchecked.
void refuseUnservedRequest(WebKitURISchemeRequest* request, gpointer) {
  static const GQuark domain = g_quark_from_static_string("wayfern-conversation-scheme");
  const std::string message = std::string("no handler serves ") + webkit_uri_scheme_request_get_scheme(request);
  GError* error = g_error_new_literal(domain, 1, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

WebKitWebContext* conversationWebContext() {
  static WebKitWebContext* const context = [] {
    WebKitWebContext* made = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(made, "wayfern-conversation", serveBundleRequest, nullptr, nullptr);
    for (const char* scheme : {kConversationGeneratedImageScheme, kConversationAttachmentImageScheme,
                               kConversationAttachmentFileScheme, kConversationLocalFileScheme}) {
      webkit_web_context_register_uri_scheme(made, scheme, refuseUnservedRequest, nullptr, nullptr);
    }
    return made;
  }();
  return context;
}

void attachConversationWebBundleHandler(WebKitWebView* view,
                                        std::shared_ptr<ConversationWebBundleSchemeHandler> handler) {
  g_object_set_qdata_full(G_OBJECT(view), bundleHandlerQuark(),
                          new std::shared_ptr<ConversationWebBundleSchemeHandler>(std::move(handler)),
                          [](gpointer held) { delete static_cast<std::shared_ptr<ConversationWebBundleSchemeHandler>*>(held); });
}

std::shared_ptr<ConversationWebBundleSchemeHandler> conversationWebBundleHandlerOf(WebKitWebView* view) {
  auto* held = static_cast<std::shared_ptr<ConversationWebBundleSchemeHandler>*>(
      g_object_get_qdata(G_OBJECT(view), bundleHandlerQuark()));
  return held ? *held : nullptr;
}

}  // namespace wayfern

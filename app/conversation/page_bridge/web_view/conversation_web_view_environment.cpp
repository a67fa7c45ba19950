#include "app/conversation/page_bridge/web_view/conversation_web_view_environment.hpp"

#include <webkit/webkit.h>

#include <string>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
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

GQuark fileAccessQuark() {
  static const GQuark quark = g_quark_from_static_string("wayfern-conversation-file-access");
  return quark;
}

void failFileAccessRequest(WebKitURISchemeRequest* request, const ConversationSchemeError& failure) {
  GError* error = g_error_new_literal(g_quark_from_string(failure.domain.c_str()), failure.code, "");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The whole body is handed over at once, with its length and media type; a request of a view without
// handlers cannot be attributed.
void serveFileAccessRequest(WebKitURISchemeRequest* request, gpointer) {
  const std::string scheme = webkit_uri_scheme_request_get_scheme(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const auto handlers = view ? conversationFileAccessOf(view) : nullptr;
  if (!handlers) {
    failFileAccessRequest(request, {scheme, 1});
    return;
  }
  auto answer = handlers->serve(scheme, webkit_uri_scheme_request_get_uri(request));
  if (!answer) {
    failFileAccessRequest(request, answer.error());
    return;
  }
  auto* body = new std::string(std::move(answer->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer held) { delete static_cast<std::string*>(held); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, answer->mimeType.c_str());
  // The views share one process and so its memory cache: without this, a file authorised for one view
  // would show in another's page, or in the same item's next view after its authorisations were emptied.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void loadAnchorDocument(WebKitWebView* anchor) {
  webkit_web_view_load_html(anchor, "<!doctype html><meta charset=utf-8><title></title>", kConversationBlankDocumentBase);
}

}  // namespace

WebKitWebContext* conversationWebContext() {
  static WebKitWebContext* const context = [] {
    WebKitWebContext* made = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(made, "wayfern-conversation", serveBundleRequest, nullptr, nullptr);
    for (const char* scheme : {kConversationGeneratedImageScheme, kConversationAttachmentImageScheme,
                               kConversationAttachmentFileScheme, kConversationLocalFileScheme}) {
      webkit_web_context_register_uri_scheme(made, scheme, serveFileAccessRequest, nullptr, nullptr);
    }
    return made;
  }();
  return context;
}

WebKitWebView* makeConversationWebViewInSharedProcess(WebKitSettings* settings, WebKitUserContentManager* contentManager) {
  // Never destroyed, as the context: its process ends with the application's.
  static WebKitWebView* const anchor = [] {
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    auto* made = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", conversationWebContext(), "network-session", session, nullptr)));
    g_object_unref(session);
    // A lost process is started again, so the views made after it share one process again.
    g_signal_connect(made, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* lost, WebKitWebProcessTerminationReason, gpointer) { loadAnchorDocument(lost); }),
                     nullptr);
    loadAnchorDocument(made);
    return made;
  }();
  return WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", anchor, "settings", settings,
                                                        "user-content-manager", contentManager, nullptr)));
}

void attachConversationWebBundleHandler(WebKitWebView* view,
                                        std::shared_ptr<ConversationWebBundleSchemeHandler> handler) {
  g_object_set_qdata_full(G_OBJECT(view), bundleHandlerQuark(),
                          new std::shared_ptr<ConversationWebBundleSchemeHandler>(std::move(handler)),
                          [](gpointer held) { delete static_cast<std::shared_ptr<ConversationWebBundleSchemeHandler>*>(held); });
}

void attachConversationFileAccess(WebKitWebView* view, std::shared_ptr<ConversationFileAccessHandlers> handlers) {
  g_object_set_qdata_full(G_OBJECT(view), fileAccessQuark(),
                          new std::shared_ptr<ConversationFileAccessHandlers>(std::move(handlers)),
                          [](gpointer held) { delete static_cast<std::shared_ptr<ConversationFileAccessHandlers>*>(held); });
}

std::shared_ptr<ConversationFileAccessHandlers> conversationFileAccessOf(WebKitWebView* view) {
  auto* held = static_cast<std::shared_ptr<ConversationFileAccessHandlers>*>(
      g_object_get_qdata(G_OBJECT(view), fileAccessQuark()));
  return held ? *held : nullptr;
}

std::shared_ptr<ConversationWebBundleSchemeHandler> conversationWebBundleHandlerOf(WebKitWebView* view) {
  auto* held = static_cast<std::shared_ptr<ConversationWebBundleSchemeHandler>*>(
      g_object_get_qdata(G_OBJECT(view), bundleHandlerQuark()));
  return held ? *held : nullptr;
}

}  // namespace wayfern

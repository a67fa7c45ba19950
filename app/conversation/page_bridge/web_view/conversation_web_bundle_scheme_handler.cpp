#include "app/conversation/page_bridge/web_view/conversation_web_bundle_scheme_handler.hpp"

#include <webkit/webkit.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <utility>

namespace wayfern {
namespace {

// One thread resolves every view's requests, so each loader serves one request at a time.
boost::asio::thread_pool& webBundleResolutionThread() {
  static boost::asio::thread_pool thread(1);
  return thread;
}

template <class Work>
void runOnMainContext(Work work) {
  auto* held = new Work(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace

struct ConversationWebBundleSchemeHandler::ServingTask {
  explicit ServingTask(WebKitURISchemeRequest* schemeRequest)
      : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(schemeRequest))) {}
  ~ServingTask() { g_object_unref(request); }
  ServingTask(const ServingTask&) = delete;
  ServingTask& operator=(const ServingTask&) = delete;

  WebKitURISchemeRequest* request;
  bool cancelled = false;  // main thread
};

GError* conversationWebBundleError(const ConversationWebBundleFailure& failure) {
  static const GQuark domain = g_quark_from_static_string("wayfern-conversation-web-bundle");
  return g_error_new_literal(domain, static_cast<gint>(failure.kind), failure.plainText().c_str());
}

std::shared_ptr<ConversationWebBundleSchemeHandler> ConversationWebBundleSchemeHandler::make(
    std::filesystem::path resourcesDirectory) {
  return std::shared_ptr<ConversationWebBundleSchemeHandler>(
      new ConversationWebBundleSchemeHandler(std::move(resourcesDirectory)));
}

ConversationWebBundleSchemeHandler::ConversationWebBundleSchemeHandler(std::filesystem::path resourcesDirectory)
    : loader_(std::make_shared<ConversationWebBundleLoader>(std::move(resourcesDirectory))) {}

ConversationWebBundleSchemeHandler::~ConversationWebBundleSchemeHandler() { stopAll(); }

void ConversationWebBundleSchemeHandler::start(WebKitURISchemeRequest* request) {
  auto path = conversationWebBundleRequestPath(webkit_uri_scheme_request_get_uri(request));
  if (!path) {
    GError* error = conversationWebBundleError(path.error());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  stop(request);
  auto task = std::make_shared<ServingTask>(request);
  requests_[request] = task;
  boost::asio::post(webBundleResolutionThread(), [weakHandler = weak_from_this(), loader = loader_, task,
                                                  path = std::move(*path)]() mutable {
    auto resource = loader->loadResource(path);
    runOnMainContext([weakHandler, task, resource = std::move(resource)]() mutable {
      if (task->cancelled) return;
      const auto handler = weakHandler.lock();
      if (!handler) return;
      handler->answer(task, std::move(resource));
    });
  });
}

void ConversationWebBundleSchemeHandler::answer(
    const std::shared_ptr<ServingTask>& task,
    std::expected<ConversationWebBundleResource, ConversationWebBundleFailure> resource) {
  requests_.erase(task->request);
  if (!resource) {
    GError* error = conversationWebBundleError(resource.error());
    webkit_uri_scheme_request_finish_error(task->request, error);
    g_error_free(error);
    return;
  }
  auto* data = new std::string(std::move(resource->data));
  const gsize length = data->size();
  GBytes* bytes = g_bytes_new_with_free_func(data->data(), length,
                                             [](gpointer owned) { delete static_cast<std::string*>(owned); }, data);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  std::string contentType = resource->mimeType;
  if (resource->textEncodingName) contentType += "; charset=" + *resource->textEncodingName;
  webkit_uri_scheme_request_finish(task->request, stream, static_cast<gint64>(length), contentType.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void ConversationWebBundleSchemeHandler::stop(WebKitURISchemeRequest* request) {
  const auto found = requests_.find(request);
  if (found == requests_.end()) return;
  found->second->cancelled = true;
  requests_.erase(found);
}

void ConversationWebBundleSchemeHandler::stopAll() {
  for (auto& [request, task] : requests_) task->cancelled = true;
  requests_.clear();
}

}  // namespace wayfern

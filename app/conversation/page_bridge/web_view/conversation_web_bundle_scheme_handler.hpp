#pragma once
// Serves the "wayfern-conversation" scheme for one web view from its own loader: requests are
// checked on the main thread, resolved one at a time on a background thread, and answered on the main
// thread unless they were stopped meanwhile or the handler is gone.
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _GError GError;

namespace wayfern {

class ConversationWebBundleSchemeHandler : public std::enable_shared_from_this<ConversationWebBundleSchemeHandler> {
 public:
  // `resourcesDirectory`: the application's resources.
  static std::shared_ptr<ConversationWebBundleSchemeHandler> make(std::filesystem::path resourcesDirectory);
  ~ConversationWebBundleSchemeHandler();

  // Main thread. A request already being served is stopped first and served again.
  void start(WebKitURISchemeRequest* request);
  // Main thread. Nothing is sent to the request afterwards.
  void stop(WebKitURISchemeRequest* request);
  // Stops every request under way.
  void stopAll();
  std::size_t requestsInProgress() const { return requests_.size(); }

 private:
  struct ServingTask;
  explicit ConversationWebBundleSchemeHandler(std::filesystem::path resourcesDirectory);
  void answer(const std::shared_ptr<ServingTask>& task,
              std::expected<ConversationWebBundleResource, ConversationWebBundleFailure> resource);

  // Touched only on the background thread that resolves requests.
  std::shared_ptr<ConversationWebBundleLoader> loader_;
  std::unordered_map<WebKitURISchemeRequest*, std::shared_ptr<ServingTask>> requests_;  // main thread
};

// The error a failed request carries: domain "wayfern-conversation-web-bundle", the case's index as
// the code, its text form as the message.
GError* conversationWebBundleError(const ConversationWebBundleFailure& failure);

}  // namespace wayfern

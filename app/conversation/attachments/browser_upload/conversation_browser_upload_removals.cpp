#include "app/conversation/attachments/browser_upload/conversation_browser_upload_removals.hpp"

#include <algorithm>

namespace wayfern {

namespace {

boost::asio::awaitable<void> removeAfterDelay(foundation::Clock& clock,
                                              std::shared_ptr<const ConversationBrowserUploadAuthorizations> authorizations,
                                              std::string token, std::shared_ptr<bool> finished) {
  // Ends at a cancelled sleep without removing.
  co_await clock.sleepUntilContinuous(clock.continuousNow() + ConversationBrowserUploadRemovals::kRemovalDelay);
  authorizations->remove(token);
  *finished = true;
}

}  // namespace

ConversationBrowserUploadRemovals::ConversationBrowserUploadRemovals(
    boost::asio::any_io_executor executor, foundation::Clock& clock,
    std::shared_ptr<const ConversationBrowserUploadAuthorizations> authorizations)
    : executor_(std::move(executor)), clock_(clock), authorizations_(std::move(authorizations)) {}

void ConversationBrowserUploadRemovals::scheduleBrowserUploadAuthorizationRemoval(std::string token) {
  dropFinished();
  auto finished = std::make_shared<bool>(false);
  removals_.push_back(std::make_unique<Removal>(
      Removal{finished, foundation::OwnedTask<void>(executor_, removeAfterDelay(clock_, authorizations_, std::move(token), finished))}));
}

std::size_t ConversationBrowserUploadRemovals::pendingCount() {
  dropFinished();
  return removals_.size();
}

void ConversationBrowserUploadRemovals::dropFinished() {
  std::erase_if(removals_, [](const std::unique_ptr<Removal>& removal) { return *removal->finished; });
}

}  // namespace wayfern

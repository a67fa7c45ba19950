#pragma once
// The removals of issued browser-upload records, one second after each expires. They outlive the
// command that issued the record, so the process-lifetime owner of the records holds them; a removal
// still waiting when its owner goes is dropped (the next start prunes the record).
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorizations.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class ConversationBrowserUploadRemovals {
 public:
  static constexpr std::chrono::seconds kRemovalDelay{301};

  ConversationBrowserUploadRemovals(boost::asio::any_io_executor executor, foundation::Clock& clock,
                                    std::shared_ptr<const ConversationBrowserUploadAuthorizations> authorizations);

  void scheduleBrowserUploadAuthorizationRemoval(std::string token);
  std::size_t pendingCount();

 private:
  void dropFinished();

  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  std::shared_ptr<const ConversationBrowserUploadAuthorizations> authorizations_;
  struct Removal {
    std::shared_ptr<bool> finished;
    foundation::OwnedTask<void> task;
  };
  std::vector<std::unique_ptr<Removal>> removals_;
};

}  // namespace wayfern

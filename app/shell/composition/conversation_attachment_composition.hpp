#pragma once
// The attachments of the conversation web items: each item's own picker on its view's window, the
// authorisation of what its page may show, and the browser-upload records shared by every item (with
// their pending removals, which outlive the commands that issued them). The application prunes the
// expired upload records once at start. Main context.
#include <memory>

#include "foundation/concurrency/clock.hpp"

namespace platform {
class ApplicationLocations;
}

namespace wayfern {

class ConversationAttachmentPicking;
class ConversationBrowserUploadAuthorizations;
class ConversationBrowserUploadRemovals;
class ConversationWebItemAssembly;

// Deletes the expired records of the upload folder, when the folder exists and is this user's.
void pruneExpiredBrowserUploadAuthorizations(const platform::ApplicationLocations& locations);

class ConversationAttachmentComposition {
 public:
  ConversationAttachmentComposition(const platform::ApplicationLocations& locations, foundation::Clock& clock);
  ~ConversationAttachmentComposition();

  // Installs "attachmentPick", "browserUploadFilePick" and "attachmentOpen" on the item's commands and
  // lets its page show the local files of picks and of its thread's history.
  // `picker`: the item's own (a companion's, placed over its target window); none: one of the home
  // window's kind.
  void install(ConversationWebItemAssembly& assembly, std::shared_ptr<ConversationAttachmentPicking> picker = nullptr) const;

 private:
  foundation::Clock& clock_;
  std::shared_ptr<ConversationBrowserUploadAuthorizations> uploads_;
  std::shared_ptr<ConversationBrowserUploadRemovals> removals_;
};

}  // namespace wayfern

#pragma once
// The page's "browserUploadFilePick" command: the picker for files only, raced like "attachmentPick";
// the picked files become a one-time authorisation record for the browser program provider, removed
// 301 seconds later, and the page gets the record's token with the files' names and sizes, never their
// paths. Picked files are not authorised for display.
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorizations.hpp"
#include "app/conversation/attachments/browser_upload/conversation_browser_upload_removals.hpp"
#include "app/conversation/attachments/picker/conversation_attachment_command_context.hpp"

namespace wayfern {

struct BrowserUploadPickRequest {
  std::string fileResolutionID;
  std::string operationDigest;
  bool allowsMultiple = false;
  int maximumFileCount = 1;
  friend bool operator==(const BrowserUploadPickRequest&, const BrowserUploadPickRequest&) = default;
};

std::optional<BrowserUploadPickRequest> decodeBrowserUploadPickRequest(const VadedJSONValue& params);

boost::asio::awaitable<void> handleBrowserUploadFilePick(ConversationAttachmentCommandContext context,
                                                         std::shared_ptr<const ConversationBrowserUploadAuthorizations> authorizations,
                                                         std::shared_ptr<ConversationBrowserUploadRemovals> removals,
                                                         ConversationBridgeCommand command);

}  // namespace wayfern

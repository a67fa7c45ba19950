#pragma once
// A link from the conversation's menu downloaded and then shown in the file manager. Main thread; several
// may run at once, each in a task of its own.
#include <expected>
#include <filesystem>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_finder_revealing.hpp"
#include "app/conversation/attachment_values/conversation_link_downloading.hpp"
#include "app/conversation/desktop_services/links/conversation_link_download_workflow_failure.hpp"

namespace wayfern {

struct ConversationLinkDownloadWorkflow {
  std::shared_ptr<ConversationLinkDownloading> downloader;
  std::shared_ptr<ConversationFinderRevealing> finderRevealer;

  // The stored file.
  boost::asio::awaitable<std::expected<std::filesystem::path, ConversationLinkDownloadWorkflowFailure>> run(
      ConversationExternalURLRequest request) const;
};

}  // namespace wayfern

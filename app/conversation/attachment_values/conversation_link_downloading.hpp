#pragma once
// Downloads a conversation link into the person's downloads folder after the external-address checks,
// under a free, safe name. Main thread; fails only with its own failure, throws nothing.
#include <expected>
#include <filesystem>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_link_download_failure.hpp"
#include "app/shared_values/conversation_external_url.hpp"

namespace wayfern {

class ConversationLinkDownloading {
 public:
  virtual ~ConversationLinkDownloading() = default;
  // The stored file.
  virtual boost::asio::awaitable<std::expected<std::filesystem::path, ConversationLinkDownloadFailure>> download(
      ConversationExternalURLRequest request) = 0;
};

}  // namespace wayfern

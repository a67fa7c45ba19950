#pragma once
// Downloads a conversation link over HTTPS into the person's downloads folder: the link and every
// redirect checked as external addresses, the body written to a private temporary file in that folder
// and moved to a safe, free name (never over an existing file); nothing is left behind when it fails.
// No cookies and no stored credentials are sent. Transfers run on a thread of their own, so the main
// thread never waits for the network; `download` starts and ends on the caller's executor.
#include <filesystem>
#include <memory>
#include <optional>

#include "app/conversation/attachment_values/conversation_link_downloading.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/http/http_transfer_request.hpp"

namespace platform::http {
class HttpTransferThread;
}

namespace wayfern {

class MacOSConversationLinkDownloader final : public ConversationLinkDownloading {
 public:
  // HTTPS only, the system's authorities, the environment's proxy, 60 s to connect, 3,600 s in all (and
  // 60 s at most without receiving anything, on the downloader's clock).
  static platform::http::HttpClientProfile defaultSession();

  // Without a session the default one; without an override the person's downloads folder; without
  // `transfers` (the application's transfer thread) one of its own. The clock outlives the downloader
  // and its downloads.
  MacOSConversationLinkDownloader(foundation::Clock& clock,
                                  std::optional<platform::http::HttpClientProfile> session = std::nullopt,
                                  std::optional<std::filesystem::path> downloadsDirectoryOverride = std::nullopt,
                                  std::shared_ptr<platform::http::HttpTransferThread> transfers = nullptr);
  ~MacOSConversationLinkDownloader() override;

  boost::asio::awaitable<std::expected<std::filesystem::path, ConversationLinkDownloadFailure>> download(
      ConversationExternalURLRequest request) override;

 private:
  foundation::Clock& clock_;
  platform::http::HttpClientProfile session_;
  std::optional<std::filesystem::path> downloadsDirectoryOverride_;
  // Kept by each running download too, so a download outlives the downloader.
  std::shared_ptr<platform::http::HttpTransferThread> transfers_;
};

}  // namespace wayfern

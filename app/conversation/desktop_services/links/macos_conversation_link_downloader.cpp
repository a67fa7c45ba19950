#include "app/conversation/desktop_services/links/macos_conversation_link_downloader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/conversation/desktop_services/links/link_download_folder.hpp"
#include "app/conversation/desktop_services/links/link_download_placement.hpp"
#include "app/conversation/desktop_services/links/link_download_response_name.hpp"
#include "app/conversation/desktop_services/links/link_download_transfer.hpp"
#include "app/conversation/desktop_services/links/macos_conversation_link_download_destination_policy.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/http/http_transfer_thread.hpp"

namespace wayfern {
namespace {

using DownloaderFailure = ConversationLinkDownloadFailure;

DownloaderFailure externalURLFailure(ConversationExternalURLOpenFailure failure) {
  return {DownloaderFailure::Case::externalURL, failure, std::nullopt};
}

}  // namespace

platform::http::HttpClientProfile MacOSConversationLinkDownloader::defaultSession() {
  platform::http::HttpClientProfile profile;
  profile.protocols = "https";
  profile.connectTimeout = std::chrono::seconds(60);
  profile.totalTimeout = std::chrono::seconds(3600);
  return profile;
}

MacOSConversationLinkDownloader::MacOSConversationLinkDownloader(foundation::Clock& clock,
                                                                 std::optional<platform::http::HttpClientProfile> session,
                                                                 std::optional<std::filesystem::path> downloadsDirectoryOverride,
                                                                 std::shared_ptr<platform::http::HttpTransferThread> transfers)
    : clock_(clock),
      session_(session ? std::move(*session) : defaultSession()),
      downloadsDirectoryOverride_(std::move(downloadsDirectoryOverride)),
      transfers_(transfers ? std::move(transfers) : std::make_shared<platform::http::HttpTransferThread>()) {}

MacOSConversationLinkDownloader::~MacOSConversationLinkDownloader() = default;

boost::asio::awaitable<std::expected<std::filesystem::path, ConversationLinkDownloadFailure>>
MacOSConversationLinkDownloader::download(ConversationExternalURLRequest request) {
  const auto link = validateConversationExternalURL(request);
  if (!link) co_return std::unexpected(externalURLFailure(link.error()));
  // The folder is opened first, so the body lands on its file system and is moved, never copied.
  auto folder = openLinkDownloadFolder(downloadsDirectoryOverride_);
  if (!folder) co_return std::unexpected(folder.error());
  const std::string temporaryName = ".corvane-talvo-download-" + foundation::Uuid::random().lowercaseText();
  auto file = std::make_shared<foundation::UniqueDescriptor>(::openat(
      folder->directory.get(), temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file->isOpen()) co_return std::unexpected(DownloaderFailure{DownloaderFailure::Case::fileWriteFailed, std::nullopt, errno});

  const auto transfers = transfers_;
  auto response = co_await transferLinkDownload(transfers, session_, *link, std::move(file), clock_);
  const auto discard = [&] { ::unlinkat(folder->directory.get(), temporaryName.c_str(), 0); };
  if (!response) {
    discard();
    co_return std::unexpected(response.error());
  }
  const auto origin = validateConversationExternalURL({request.source, response->url});
  if (!origin) {
    discard();
    co_return std::unexpected(externalURLFailure(origin.error()));
  }
  const std::string name = MacOSConversationLinkDownloadDestinationPolicy::fileName(
      linkDownloadResponseName(response->contentDisposition, response->url));
  co_return placeLinkDownload(*folder, temporaryName, name);
}

}  // namespace wayfern

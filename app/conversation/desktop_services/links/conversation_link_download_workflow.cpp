#include "app/conversation/desktop_services/links/conversation_link_download_workflow.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<std::filesystem::path, ConversationLinkDownloadWorkflowFailure>>
ConversationLinkDownloadWorkflow::run(ConversationExternalURLRequest request) const {
  using Failure = ConversationLinkDownloadWorkflowFailure;
  // The parts are held for the whole run, whatever happens to the workflow's owner meanwhile.
  const auto heldDownloader = downloader;
  const auto heldRevealer = finderRevealer;
  auto stored = co_await heldDownloader->download(std::move(request));
  if (!stored) co_return std::unexpected(Failure{Failure::Case::download, stored.error(), std::nullopt, std::nullopt});
  const auto revealed = co_await heldRevealer->reveal(*stored);
  if (!revealed) co_return std::unexpected(Failure{Failure::Case::finder, std::nullopt, *stored, revealed.error()});
  co_return std::move(*stored);
}

}  // namespace wayfern

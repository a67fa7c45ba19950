#include "app/conversation/desktop_services/reveal/generated_image_reveal.hpp"

#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

MacOSConversationGeneratedImageAccessFailure generatedImageRevealFailure(const ConversationFinderRevealFailure& failure) {
  using Reveal = ConversationFinderRevealFailure::Case;
  using Access = MacOSConversationGeneratedImageAccessFailure;
  switch (failure.kind) {
    case Reveal::finderActivationRejected:
      return Access::finderActivationRejected;
    case Reveal::finderActivationTimedOut:
      return Access::finderActivationTimedOut;
    case Reveal::dursaBarActivationTimedOut:
      return Access::wayfernActivationTimedOut;
    case Reveal::finderApplicationUnavailable:
      return Access::finderApplicationUnavailable;
    case Reveal::cancelled:
      return Access::finderActivationCancelled;
  }
  return Access::finderActivationCancelled;
}

boost::asio::awaitable<std::expected<void, MacOSConversationGeneratedImageAccessFailure>> revealGeneratedImage(
    MacOSConversationGeneratedImageAccess access, ConversationFinderRevealing& revealer, foundation::BlockingExecutor& blocking,
    std::string fileName) {
  auto resolving = blocking.run([access = std::move(access), fileName = std::move(fileName)] { return access.resolveImage(fileName); });
  auto image = co_await std::move(resolving);
  if (!image) co_return std::unexpected(image.error());
  auto revealing = revealer.reveal(image->path);
  const auto revealed = co_await std::move(revealing);
  if (!revealed) co_return std::unexpected(generatedImageRevealFailure(revealed.error()));
  co_return std::expected<void, MacOSConversationGeneratedImageAccessFailure>{};
}

}  // namespace wayfern

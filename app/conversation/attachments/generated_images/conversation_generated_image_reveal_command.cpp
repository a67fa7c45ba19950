#include "app/conversation/attachments/generated_images/conversation_generated_image_reveal_command.hpp"

#include "app/conversation/desktop_services/reveal/generated_image_reveal.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<VadedJSONValue, ConversationWebItemFailure>> runGeneratedImageRevealCommand(
    VadedJSONValue params, MacOSConversationGeneratedImageAccess access, ConversationFinderRevealing& revealer,
    foundation::BlockingExecutor& blocking) {
  const auto* members = params.ifObject();
  const auto* fileName = params.findString("fileName");
  if (!members || members->size() != 1 || !fileName) {
    co_return std::unexpected(ConversationWebItemFailure::invalidGeneratedImageRequest());
  }
  auto revealing = revealGeneratedImage(std::move(access), revealer, blocking, *fileName);
  const auto revealed = co_await std::move(revealing);
  if (!revealed) co_return std::unexpected(ConversationWebItemFailure::generatedImageAccess(revealed.error()));
  co_return VadedJSONValue(VadedJSONObject{{"revealed", true}});
}

}  // namespace wayfern

#pragma once
// Shows an image the agent generated in the file manager: the image is resolved exactly as the
// "wayfern-generated-image" scheme would serve it (so a missing or broken file is never revealed), then
// revealed, a reveal failure told in the generated images' own vocabulary. Main thread; the file is read
// on the blocking executor.
#include <expected>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_finder_revealing.hpp"
#include "app/conversation/desktop_services/file_access/macos_conversation_generated_image_access.hpp"

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

MacOSConversationGeneratedImageAccessFailure generatedImageRevealFailure(const ConversationFinderRevealFailure& failure);

boost::asio::awaitable<std::expected<void, MacOSConversationGeneratedImageAccessFailure>> revealGeneratedImage(
    MacOSConversationGeneratedImageAccess access, ConversationFinderRevealing& revealer, foundation::BlockingExecutor& blocking,
    std::string fileName);

}  // namespace wayfern

#pragma once
// Writes a pending paste (pasted data, promised files) into the conversation's workspace folder before
// a deadline and answers with the attachments it made. Main thread; throws nothing.
#include <filesystem>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_results.hpp"
#include "foundation/concurrency/continuous_clock.hpp"

namespace wayfern {

class ConversationAttachmentPasteMaterializing {
 public:
  virtual ~ConversationAttachmentPasteMaterializing() = default;
  virtual boost::asio::awaitable<ConversationAttachmentPasteResult> materialize(
      std::filesystem::path workspace, foundation::ContinuousClock::time_point deadline) = 0;
};

}  // namespace wayfern

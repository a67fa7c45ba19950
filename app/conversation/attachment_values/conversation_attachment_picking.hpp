#pragma once
// Shows the file picker of a kind beside its anchor and gives what the person chose. Main thread; a
// failure comes back as the result's `failed`, nothing is thrown. Cancelling the awaiting task closes a
// picker still shown, which then ends as `cancelled`.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_picker_presentation_anchor.hpp"
#include "app/conversation/attachment_values/conversation_attachment_results.hpp"

namespace wayfern {

class ConversationAttachmentPicking {
 public:
  virtual ~ConversationAttachmentPicking() = default;
  virtual boost::asio::awaitable<ConversationAttachmentPickerResult> pick(
      ConversationAttachmentPickerKind kind, std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor) = 0;
};

}  // namespace wayfern

#pragma once
// A picker port that answers what the test says when the test says it, and records each pick and
// whether its task was cancelled while it was shown. The commands call the port in-process; no
// process boundary lies between them.
#include <memory>
#include <optional>
#include <vector>

#include <boost/system/system_error.hpp>

#include "app/conversation/attachment_values/conversation_attachment_picking.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern::testing {

class ScriptedAttachmentPicker final : public ConversationAttachmentPicking {
 public:
  boost::asio::awaitable<ConversationAttachmentPickerResult> pick(
      ConversationAttachmentPickerKind kind, std::shared_ptr<ConversationAttachmentPickerPresentationAnchor>) override {
    kinds.push_back(kind);
    answer_ = std::make_shared<foundation::OneShot<ConversationAttachmentPickerResult>>();
    auto answer = answer_;
    try {
      co_return co_await answer->wait();
    } catch (const boost::system::system_error&) {
      closedByCancellation = true;  // the panel closes as if cancelled
      co_return ConversationAttachmentPickerResult{ConversationAttachmentPickerResult::Cancelled{}};
    }
  }
  void answer(ConversationAttachmentPickerResult result) { answer_->resume(std::move(result)); }

  std::vector<ConversationAttachmentPickerKind> kinds;
  bool closedByCancellation = false;

 private:
  std::shared_ptr<foundation::OneShot<ConversationAttachmentPickerResult>> answer_;
};

}  // namespace wayfern::testing

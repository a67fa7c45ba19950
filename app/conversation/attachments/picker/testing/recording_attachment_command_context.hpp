#pragma once
// The picker commands' context over an in-thread io_context and a virtual clock, recording the
// answers the page would receive. Currentness is the test's to change.
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "app/conversation/attachments/picker/conversation_attachment_command_context.hpp"
#include "app/conversation/attachments/picker/testing/scripted_attachment_picker.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::testing {

struct RecordedAnswer {
  std::optional<VadedJSONValue> result;
  std::optional<std::string> failureCode;
  std::string failureText;
};

class RecordingAttachmentCommandContext {
 public:
  RecordingAttachmentCommandContext() {
    context.mainExecutor = io.get_executor();
    context.clock = &clock;
    context.picker = picker;
    context.presentationAnchor = [this] { return hasWindow ? anchor : nullptr; };
    context.isCurrent = [this](const ConversationBridgeCommand&) { return current; };
    context.deliverCommandResult = [this](const ConversationBridgeCommand&, VadedJSONValue result) -> boost::asio::awaitable<void> {
      answers.push_back({std::move(result), std::nullopt, {}});
      co_return;
    };
    context.sendFailure = [this](const ConversationBridgeCommand&, ConversationWebItemFailure failure) -> boost::asio::awaitable<void> {
      answers.push_back({std::nullopt, failure.code(), failure.plainText()});
      co_return;
    };
  }

  static ConversationBridgeCommand command(ConversationBridgeCommandKind kind, VadedJSONValue params,
                                           std::uint64_t deadlineMilliseconds = 60'000) {
    return {ConversationDocumentGeneration{foundation::Uuid::random()}, "request-1", kind, std::move(params),
            deadlineMilliseconds};
  }

  // Runs what is ready; the context may have run out of work since the last time.
  void run() {
    io.restart();
    io.poll();
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  std::shared_ptr<ScriptedAttachmentPicker> picker = std::make_shared<ScriptedAttachmentPicker>();
  std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor =
      std::make_shared<ConversationAttachmentPickerPresentationAnchor>();
  bool hasWindow = true;
  bool current = true;
  std::vector<RecordedAnswer> answers;
  ConversationAttachmentCommandContext context;
};

}  // namespace wayfern::testing

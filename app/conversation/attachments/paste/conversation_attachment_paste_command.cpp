#include "app/conversation/attachments/paste/conversation_attachment_paste_command.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>

#include "app/conversation/attachments/paste/conversation_attachment_paste_request.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {
namespace {

using WebItemFailure = ConversationWebItemFailure;

boost::asio::awaitable<AttachmentPasteRaceResult> raceAttachmentPaste(
    ConversationAttachmentPasteMaterializing& materialization, std::filesystem::path workspace,
    foundation::ContinuousClock::time_point deadline, foundation::Clock& clock) {
  using namespace boost::asio::experimental::awaitable_operators;
  // The first to end wins; the other is cancelled, the materialisation with it (it then removes its
  // staging folder).
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  try {
    auto ended = co_await (materialization.materialize(std::move(workspace), deadline) ||
                           clock.sleepUntilContinuous(deadline));
    if (ended.index() == 0) co_return AttachmentPasteRaceResult{AttachmentPasteRaceResult::Paste{std::get<0>(std::move(ended))}};
    co_return AttachmentPasteRaceResult{AttachmentPasteRaceResult::Deadline{}};
  } catch (...) {
    if (!foundation::isCancelled(cancellation)) throw;
  }
  co_return AttachmentPasteRaceResult{AttachmentPasteRaceResult::Cancelled{}};
}

boost::asio::awaitable<void> answerSelections(ConversationAttachmentCommandHost& host, const ConversationBridgeCommand& command,
                                              const std::vector<ConversationAttachmentSelection>& selections) {
  host.authorizeSelections(selections);
  co_await host.deliverCommandResult(command, attachmentPasteResultJSON(selections));
}

}  // namespace

boost::asio::awaitable<void> handleAttachmentPaste(ConversationAttachmentCommandHost& host,
                                                   ConversationAttachmentPasting& pasteboard, foundation::Clock& clock,
                                                   ConversationBridgeCommand command) {
  // Every answer is sent, and the materialisation's clean-up awaited, after a cancellation too.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto request = decodeAttachmentPasteRequest(command.params);
  if (!request) {
    co_await host.sendFailure(command, WebItemFailure::invalidAttachmentPasteRequest());
    co_return;
  }
  auto outcome = co_await pasteboard.readPaste(request->source, request->files);
  std::shared_ptr<ConversationAttachmentPasteMaterializing> materialization;
  if (auto* selected = std::get_if<ConversationAttachmentPasteOutcome::Selected>(&outcome.value)) {
    co_await answerSelections(host, command, selected->selections);
    co_return;
  }
  if (auto* failed = std::get_if<ConversationAttachmentPasteOutcome::Failed>(&outcome.value)) {
    co_await host.sendFailure(command, WebItemFailure::attachmentPaste(failed->failure));
    co_return;
  }
  if (auto* pending = std::get_if<ConversationAttachmentPasteOutcome::Materialize>(&outcome.value)) {
    materialization = pending->materialization;
  } else {
    co_await host.deliverCommandResult(command, attachmentPasteNotHandledJSON());
    co_return;
  }

  if (auto unavailable = host.runtimeUnavailable()) {
    co_await host.sendFailure(command, std::move(*unavailable));
    co_return;
  }
  if (!host.hasDeliveryChannel()) {
    co_await host.sendFailure(command, WebItemFailure::documentNotReady());
    co_return;
  }
  const auto deadline = clock.continuousNow() + std::chrono::milliseconds(command.deadlineMilliseconds);
  auto workspace = co_await host.resolveWorkspace(deadline);
  if (!workspace) {
    co_await host.sendFailure(command, std::move(workspace.error()));
    co_return;
  }
  if (clock.continuousNow() >= deadline) {
    co_await host.sendFailure(command, WebItemFailure::attachmentPasteDeadlineExceeded());
    co_return;
  }
  const auto raced = co_await raceAttachmentPaste(*materialization, std::move(*workspace), deadline, clock);
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state) || !host.isCurrentGeneration(command) ||
      !host.isRunning(command)) {
    co_return;
  }
  if (const auto* paste = std::get_if<AttachmentPasteRaceResult::Paste>(&raced.value)) {
    if (const auto* selected = std::get_if<ConversationAttachmentPasteResult::Selected>(&paste->result.value)) {
      co_await answerSelections(host, command, selected->selections);
    } else {
      const auto& failed = std::get<ConversationAttachmentPasteResult::Failed>(paste->result.value);
      co_await host.sendFailure(command, WebItemFailure::attachmentPaste(failed.failure));
    }
  } else if (std::holds_alternative<AttachmentPasteRaceResult::Deadline>(raced.value)) {
    co_await host.sendFailure(command, WebItemFailure::attachmentPasteDeadlineExceeded());
  } else {
    co_await host.sendFailure(command, WebItemFailure::attachmentPasteCancelled());
  }
}

}  // namespace wayfern

#include "app/conversation/attachments/picker/conversation_attachment_picker_race.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

namespace {

using Race = AttachmentPickerRaceResult;

boost::asio::awaitable<ConversationAttachmentPickerResult> runAttachmentPicker(
    std::shared_ptr<ConversationAttachmentPicking> picker, ConversationAttachmentPickerKind kind,
    std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor) {
  co_return co_await picker->pick(kind, std::move(anchor));
}

boost::asio::awaitable<Race> awaitPickerTaskResult(foundation::OwnedTask<ConversationAttachmentPickerResult>& task) {
  auto outcome = co_await task.join();
  // A picker task that ended without a result (it threw) counts as no result.
  if (!outcome) co_return Race{Race::Cancelled{}};
  co_return Race{Race::Picker{std::move(*outcome)}};
}

boost::asio::awaitable<Race> awaitPickerDeadline(foundation::Clock& clock, std::chrono::milliseconds deadline) {
  try {
    co_await clock.sleepUntilContinuous(clock.continuousNow() + deadline);
  } catch (const boost::system::system_error& error) {
    if (error.code() != boost::asio::error::operation_aborted) throw;
    co_return Race{Race::Cancelled{}};
  }
  co_return Race{Race::Deadline{}};
}

}  // namespace

const std::vector<ConversationAttachmentSelection>* pickedSelections(const AttachmentPickerRaceResult& outcome) {
  const auto* picked = std::get_if<Race::Picker>(&outcome.value);
  if (!picked) return nullptr;
  const auto* selected = std::get_if<ConversationAttachmentPickerResult::Selected>(&picked->result.value);
  return selected ? &selected->selections : nullptr;
}

std::optional<ConversationWebItemFailure> attachmentPickerRaceFailure(const AttachmentPickerRaceResult& outcome) {
  using PageFailure = ConversationWebItemFailure;
  if (const auto* picked = std::get_if<Race::Picker>(&outcome.value)) {
    const auto* failed = std::get_if<ConversationAttachmentPickerResult::Failed>(&picked->result.value);
    if (!failed) return std::nullopt;
    return PageFailure::attachmentPicker(failed->failure);
  }
  if (std::holds_alternative<Race::Deadline>(outcome.value)) return PageFailure::attachmentPickerDeadlineExceeded();
  return PageFailure::attachmentPickerCancelled();
}

boost::asio::awaitable<AttachmentPickerRaceResult> raceAttachmentPicker(
    const ConversationAttachmentCommandContext& context, ConversationAttachmentPickerKind kind,
    std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor, std::chrono::milliseconds deadline) {
  using boost::asio::experimental::awaitable_operators::operator||;
  foundation::OwnedTask<ConversationAttachmentPickerResult> pickerTask(
      context.mainExecutor, runAttachmentPicker(context.picker, kind, std::move(anchor)));
  Race taken{Race::Cancelled{}};
  try {
    auto first = co_await (awaitPickerTaskResult(pickerTask) || awaitPickerDeadline(*context.clock, deadline));
    taken = std::visit([](Race race) { return race; }, std::move(first));
  } catch (const boost::system::system_error& error) {
    if (error.code() != boost::asio::error::operation_aborted) throw;
  }
  // A cancelled command still answers while it is current: the answer's own waits must not end at once.
  co_await boost::asio::this_coro::reset_cancellation_state();
  // Closes a picker still shown; its late result goes nowhere.
  pickerTask.cancel();
  co_return taken;
}

}  // namespace wayfern

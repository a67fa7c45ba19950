// The controller's composer focus after a new task: one pending request, which waits for the right
// page (the promoted replacement, or the unbound page shown already), asks it to focus its composer,
// and ends after 3 s or as soon as the person moves on, the page fails or another switch begins.
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

void CompanionConversationSwitchController::cancelComposerFocus() {
  focus_.deadlineTask.reset();
  if (auto request = std::exchange(focus_.request, nullptr)) request->cancel();
  focus_.task.reset();
  if (auto waiting = focus_.waitingItem.lock()) waiting->setNewTaskReplacementReadinessHandler(nullptr);
  focus_.waitingItem.reset();
}

void CompanionConversationSwitchController::startComposerFocusDeadline() {
  if (!focus_.request) return;
  focus_.deadlineTask.emplace(dependencies_.mainExecutor,
                              runComposerFocusDeadline(weak_from_this(), *dependencies_.clock, focus_.request));
}

boost::asio::awaitable<void> CompanionConversationSwitchController::runComposerFocusDeadline(
    Weak weak, foundation::Clock& clock, std::shared_ptr<MacOSConversationComposerFocusRequest> request) {
    try {
      co_await clock.sleepUntilContinuous(clock.continuousNow() + kPageTransitionDeadline);
    } catch (const boost::system::system_error&) {
      co_return;  // cancelled, or the wait failed: the request ends otherwise
    }
    auto self = weak.lock();
    if (self && self->focus_.request == request) self->cancelComposerFocus();
}

void CompanionConversationSwitchController::awaitUnboundItemReadiness() {
  auto item = currentItem();
  if (!item) return;
  focus_.waitingItem = item;
  if (item->hasNewTaskReplacementReadinessHandler()) {
    foundation::contractViolation("an unbound page already has a readiness handler");
  }
  if (auto outcome = item->newTaskReplacementReadinessOutcome()) {
    handleUnboundItemReadiness(item, *outcome);
    return;
  }
  Weak weak = weak_from_this();
  std::weak_ptr<CompanionConversationItem> weakItem = item;
  item->setNewTaskReplacementReadinessHandler(
      [weak, weakItem](const ConversationWebItemID&, const ConversationDocumentReadinessOutcome& outcome) {
        auto self = weak.lock();
        auto waited = weakItem.lock();
        if (self && waited) self->handleUnboundItemReadiness(waited, outcome);
      });
}

void CompanionConversationSwitchController::handleUnboundItemReadiness(
    const Item& item, const ConversationDocumentReadinessOutcome& outcome) {
  if (currentItem() != item) return;
  focus_.waitingItem.reset();
  if (outcome.failure) {
    cancelComposerFocus();
    return;
  }
  startComposerFocusTask(item);
}

void CompanionConversationSwitchController::startComposerFocusTask(const Item& item) {
  if (!focus_.request) return;
  focus_.task.emplace(dependencies_.mainExecutor, runComposerFocus(weak_from_this(), item, focus_.request));
}

boost::asio::awaitable<void> CompanionConversationSwitchController::runComposerFocus(
    Weak weak, std::weak_ptr<CompanionConversationItem> weakItem,
    std::shared_ptr<MacOSConversationComposerFocusRequest> request) {
    auto stillWanted = [&] {
      auto self = weak.lock();
      auto focused = weakItem.lock();
      return self && focused && self->currentItem() == focused && self->focus_.request == request;
    };
    if (!stillWanted()) {
      request->stopMonitoring();
      co_return;
    }
    auto answered = std::make_shared<foundation::OneShot<ConversationComposerFocusResult>>();
    weakItem.lock()->focusComposerForNewTask(
        request, [answered](ConversationComposerFocusResult result) { answered->resume(std::move(result)); });
    try {
      (void)co_await answered->wait();  // whichever the answer, the request has served
    } catch (const boost::system::system_error&) {
      request->stopMonitoring();
      throw;
    }
    if (stillWanted()) {
      auto self = weak.lock();
      self->focus_.request.reset();
      self->focus_.deadlineTask.reset();
      request->stopMonitoring();
      self->focus_.task.reset();  // last: this is the task being cleared
      co_return;
    }
    request->stopMonitoring();
}

}  // namespace wayfern

#include "app/shell/composition/screen_capture_prompt_forwarding.hpp"

#include <algorithm>
#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace {

ScreenCapturePermissionPromptOutcome outcomeOf(ScreenCapturePermissionPromptAnswer answer) {
  switch (answer) {
    case ScreenCapturePermissionPromptAnswer::declined: return ScreenCapturePermissionPromptOutcome::declined;
    case ScreenCapturePermissionPromptAnswer::authorizationRequested:
      return ScreenCapturePermissionPromptOutcome::authorizationRequested;
    case ScreenCapturePermissionPromptAnswer::authorizationRequestUnavailable: break;
  }
  return ScreenCapturePermissionPromptOutcome::authorizationRequestUnavailable;
}

}  // namespace

ScreenCapturePromptForwarding::ScreenCapturePromptForwarding(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator)
    : mainExecutor_(std::move(mainExecutor)), coordinator_(std::move(coordinator)) {}

void ScreenCapturePromptForwarding::cancelWhere(const std::optional<ScreenCapturePermissionPromptScope>& scope) {
  std::vector<Raised> cancelled;
  std::erase_if(raised_, [&](Raised& raised) {
    if (scope && raised.scope != *scope) return false;
    cancelled.push_back(std::move(raised));
    return true;
  });
  for (const Raised& raised : cancelled) {
    coordinator_->withdraw(raised.promptID);
    raised.outcome->resume(ScreenCapturePermissionPromptOutcome::cancelled);
  }
}

boost::asio::awaitable<foundation::Uuid> ScreenCapturePromptForwarding::raiseOnMain(
    std::shared_ptr<ScreenCapturePromptForwarding> self, ScreenCapturePermissionPromptScope scope,
    std::shared_ptr<Outcome> outcome) {
  // Answered at most once: by the page, or as `cancelled` when withdrawn.
  const auto prompt = self->coordinator_->raise(
      scope.threadID, scope.turnID, [weak = std::weak_ptr(self), outcome](ScreenCapturePermissionPromptAnswer answer) {
        if (const auto held = weak.lock()) {
          std::erase_if(held->raised_, [&](const Raised& raised) { return raised.outcome == outcome; });
        }
        outcome->resume(outcomeOf(answer));
      });
  self->raised_.push_back({std::move(scope), prompt.id, std::move(outcome)});
  co_return prompt.id;
}

boost::asio::awaitable<void> ScreenCapturePromptForwarding::cancelOnMain(
    std::shared_ptr<ScreenCapturePromptForwarding> self, std::optional<ScreenCapturePermissionPromptScope> scope) {
  self->cancelWhere(scope);
  co_return;
}

boost::asio::awaitable<void> ScreenCapturePromptForwarding::withdrawOnMain(std::shared_ptr<ScreenCapturePromptForwarding> self,
                                                                           foundation::Uuid promptID) {
  std::erase_if(self->raised_, [&](const Raised& raised) { return raised.promptID == promptID; });
  self->coordinator_->withdraw(promptID);
  co_return;
}

boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> ScreenCapturePromptForwarding::awaitPromptOutcome(
    ScreenCapturePermissionPromptScope scope) {
  auto outcome = std::make_shared<Outcome>();
  const foundation::Uuid promptID = co_await boost::asio::co_spawn(
      mainExecutor_, raiseOnMain(shared_from_this(), std::move(scope), outcome), boost::asio::use_awaitable);
  std::exception_ptr stopped;
  try {
    co_return co_await outcome->wait();
  } catch (...) {
    stopped = std::current_exception();
  }
  // The turn stopped waiting (cancelled): its prompt leaves the page.
  foundation::spawnTask(mainExecutor_, withdrawOnMain(shared_from_this(), promptID), "screen-capture prompt withdrawal");
  std::rethrow_exception(stopped);
}

boost::asio::awaitable<void> ScreenCapturePromptForwarding::withdrawPrompt(ScreenCapturePermissionPromptScope scope) {
  co_await boost::asio::co_spawn(mainExecutor_, cancelOnMain(shared_from_this(), std::move(scope)), boost::asio::use_awaitable);
}

boost::asio::awaitable<void> ScreenCapturePromptForwarding::cancelAllPrompts() {
  co_await boost::asio::co_spawn(mainExecutor_, cancelOnMain(shared_from_this(), std::nullopt), boost::asio::use_awaitable);
}

}  // namespace wayfern

#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_coordinator.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

namespace {

template <typename Step>
boost::asio::awaitable<std::invoke_result_t<Step&>> runPromptStep(Step step) {
  co_return step();
}

}  // namespace

template <typename Step>
boost::asio::awaitable<std::invoke_result_t<Step&>> ScreenCapturePermissionPromptCoordinator::onMain(Step step) {
  // The step never waits, so the caller's cancellation is not forwarded to it; the caller looks at its
  // own cancellation state afterwards where that matters.
  co_return co_await boost::asio::co_spawn(
      mainExecutor_, runPromptStep(std::move(step)),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
}

boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> ScreenCapturePermissionPromptCoordinator::awaitPromptOutcome(
    Scope scope) {
  const auto waiterID = foundation::Uuid::random();
  // However the wait ends, its waiter leaves the prompt; once the outcome came there is nothing to leave.
  struct LeaveOnEnd {
    boost::asio::any_io_executor mainExecutor;
    std::weak_ptr<ScreenCapturePermissionPromptCoordinator> coordinator;
    foundation::Uuid waiterID;
    Scope scope;
    ~LeaveOnEnd() {
      boost::asio::post(mainExecutor, [coordinator = std::move(coordinator), waiterID = waiterID, scope = std::move(scope)] {
        if (const auto held = coordinator.lock()) held->removeWaiter(waiterID, scope);
      });
    }
  } leave{mainExecutor_, weak_from_this(), waiterID, scope};

  // Steps are named before they are awaited: a temporary inside a co_await expression is not safe here.
  auto join = [self = shared_from_this(), waiterID, scope] { return self->registerWaiter(waiterID, scope); };
  const auto sink = co_await onMain(std::move(join));
  if (!sink) co_return Outcome::presentationUnavailable;
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return Outcome::cancelled;
  try {
    if (const auto outcome = co_await sink->next()) co_return *outcome;
  } catch (const boost::system::system_error& error) {
    if (error.code() != boost::asio::error::operation_aborted) throw;
  }
  co_return Outcome::cancelled;
}

boost::asio::awaitable<void> ScreenCapturePermissionPromptCoordinator::withdrawPrompt(Scope scope) {
  auto withdraw = [self = shared_from_this(), scope = std::move(scope)] { self->withdrawOnMain(scope); };
  co_await onMain(std::move(withdraw));
}

boost::asio::awaitable<void> ScreenCapturePermissionPromptCoordinator::cancelAllPrompts() {
  auto cancelAll = [self = shared_from_this()] { self->cancelAllOnMain(); };
  co_await onMain(std::move(cancelAll));
}

std::expected<void, ScreenCapturePermissionPromptResolutionFailure> ScreenCapturePermissionPromptCoordinator::resolvePrompt(
    const foundation::Uuid& promptID, bool declined) {
  const auto scope = scopeByPromptID_.extract(promptID);
  if (!scope) return std::unexpected(ScreenCapturePermissionPromptResolutionFailure::requestNotPending);
  const auto pending = pendingByScope_.extract(scope.mapped());
  if (!pending) return std::unexpected(ScreenCapturePermissionPromptResolutionFailure::requestNotPending);
  notifyObservers();
  if (declined) {
    deliverOutcome(pending.mapped(), Outcome::declined);
  } else if (authorizationRequester_) {
    deliverOutcome(pending.mapped(), Outcome::authorizationRequested);
    boost::asio::post(mainExecutor_, authorizationRequester_);
  } else {
    deliverOutcome(pending.mapped(), Outcome::authorizationRequestUnavailable);
  }
  return {};
}

std::unique_ptr<ScreenCapturePermissionPromptStream> ScreenCapturePermissionPromptCoordinator::addObserver(
    const foundation::Uuid& observerID, ThreadID threadID) {
  auto continuation = ScreenCapturePermissionPromptStream::makeSink();
  continuation->yield(promptsForThread(threadID));
  observers_.insert_or_assign(observerID, Observer{std::move(threadID), continuation});
  std::weak_ptr<ScreenCapturePermissionPromptStream::Sink> ended = continuation;
  return std::make_unique<ScreenCapturePermissionPromptStream>(
      std::move(continuation), [executor = mainExecutor_, weak = weak_from_this(), observerID, ended] {
        boost::asio::post(executor, [weak, observerID, ended] {
          const auto held = weak.lock();
          if (!held) return;
          // The id may have been registered again since: only this stream's registration goes.
          const auto found = held->observers_.find(observerID);
          if (found != held->observers_.end() && found->second.continuation == ended.lock()) held->observers_.erase(found);
        });
      });
}

void ScreenCapturePermissionPromptCoordinator::setAuthorizationRequester(std::function<void()> requester) {
  if (authorizationRequester_) {
    foundation::contractViolation("the screen-capture authorization requester is installed once");
  }
  authorizationRequester_ = std::move(requester);
}

std::vector<ScreenCapturePermissionPrompt> ScreenCapturePermissionPromptCoordinator::promptsForThread(
    const ThreadID& threadID) const {
  std::vector<const PendingPrompt*> ofThread;
  for (const auto& [scope, pending] : pendingByScope_) {
    if (pending.prompt.threadID == threadID) ofThread.push_back(&pending);
  }
  std::ranges::sort(ofThread, {}, &PendingPrompt::ordinal);
  std::vector<ScreenCapturePermissionPrompt> prompts;
  prompts.reserve(ofThread.size());
  for (const auto* pending : ofThread) prompts.push_back(pending->prompt);
  return prompts;
}

std::shared_ptr<ScreenCapturePermissionPromptCoordinator::OutcomeSink> ScreenCapturePermissionPromptCoordinator::registerWaiter(
    const foundation::Uuid& waiterID, const Scope& scope) {
  const auto found = pendingByScope_.find(scope);
  if (found == pendingByScope_.end() && pendingByScope_.size() >= kPendingLimit) return nullptr;
  auto sink = std::make_shared<OutcomeSink>(foundation::StreamBuffering::all());
  if (found != pendingByScope_.end()) {
    // The visible prompt stays as it was: nobody is told.
    found->second.waiters.emplace(waiterID, sink);
    return sink;
  }
  PendingPrompt pending{{foundation::Uuid::random(), scope.threadID, scope.turnID}, ++nextOrdinal_, {{waiterID, sink}}};
  scopeByPromptID_.emplace(pending.prompt.id, scope);
  pendingByScope_.emplace(scope, std::move(pending));
  notifyObservers();
  return sink;
}

void ScreenCapturePermissionPromptCoordinator::removeWaiter(const foundation::Uuid& waiterID, const Scope& scope) {
  // Nothing when the prompt already ended, or a newer prompt of the same scope has other waiters.
  const auto found = pendingByScope_.find(scope);
  if (found == pendingByScope_.end()) return;
  auto& waiters = found->second.waiters;
  const auto waiter = waiters.find(waiterID);
  if (waiter == waiters.end()) return;
  waiter->second->finish();
  waiters.erase(waiter);
  if (!waiters.empty()) return;
  scopeByPromptID_.erase(found->second.prompt.id);
  pendingByScope_.erase(found);
  notifyObservers();
}

void ScreenCapturePermissionPromptCoordinator::withdrawOnMain(const Scope& scope) {
  const auto pending = pendingByScope_.extract(scope);
  if (!pending) return;
  scopeByPromptID_.erase(pending.mapped().prompt.id);
  notifyObservers();
  deliverOutcome(pending.mapped(), Outcome::cancelled);
}

void ScreenCapturePermissionPromptCoordinator::cancelAllOnMain() {
  const auto taken = std::exchange(pendingByScope_, {});
  scopeByPromptID_.clear();
  notifyObservers();
  for (const auto& [scope, pending] : taken) deliverOutcome(pending, Outcome::cancelled);
}

void ScreenCapturePermissionPromptCoordinator::notifyObservers() const {
  for (const auto& [observerID, observer] : observers_) observer.continuation->yield(promptsForThread(observer.threadID));
}

void ScreenCapturePermissionPromptCoordinator::deliverOutcome(const PendingPrompt& prompt, Outcome outcome) {
  // Last in every operation: a page that reacts to the outcome already sees the prompt gone.
  for (const auto& [waiterID, sink] : prompt.waiters) {
    sink->yield(outcome);
    sink->finish();
  }
}

}  // namespace wayfern

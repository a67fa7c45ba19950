#include "app/computer_use/accessibility_enablement/web_area_readiness.hpp"

#include <algorithm>
#include <chrono>
#include <ranges>
#include <utility>

#include "app/computer_use/accessibility_enablement/stoppable_sleep.hpp"
#include "platform/desktop/record_value.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr auto kInitialDelay = 100ms;
constexpr auto kPollInterval = 50ms;
constexpr auto kPollingTimeout = 1000ms;
constexpr auto kResolutionTimeout = 1000ms;
// Also the longest any one read of a poll may take.
constexpr double kResolutionMessagingTimeoutSeconds = 0.5;
constexpr std::size_t kVisitLimit = 4096;
constexpr std::string_view kWebAreaRole = "AXWebArea";
constexpr std::string_view kChromeNodeIDAttribute = "ChromeAXNodeId";

// The answers that mean "no such value" rather than a failed read.
bool isNoValue(platform::AccessibilityError error) {
  using platform::AccessibilityError;
  return error == AccessibilityError::noValue || error == AccessibilityError::notImplemented ||
         error == AccessibilityError::actionUnsupported || error == AccessibilityError::attributeUnsupported;
}

bool exposesChromeNodeID(platform::AccessibilityClient& client, const platform::AccessibilityElement& element) {
  const auto names = client.copyAttributeNames(element);
  return names && std::ranges::find(*names, kChromeNodeIDAttribute) != names->end();
}

}  // namespace

foundation::Json webAreaReadinessEvidence(WebAreaReadinessStatus status) {
  return foundation::JsonObject{{"method", "webAreaReadiness"},
                                {"status", std::string(foundation::caseName(status))},
                                {"initialDelayMs", static_cast<int>(kInitialDelay.count())},
                                {"pollIntervalMs", static_cast<int>(kPollInterval.count())},
                                {"timeoutMs", static_cast<int>(kPollingTimeout.count())}};
}

AccessibilityWebReadiness::AccessibilityWebReadiness(platform::AccessibilityClient& client,
                                                     platform::WindowListQueries& windows, foundation::Clock& clock,
                                                     foundation::BlockingExecutor& blocking)
    : client_(client), windows_(windows), clock_(clock), blocking_(blocking) {}

boost::asio::awaitable<std::optional<foundation::Json>> AccessibilityWebReadiness::prepare(
    platform::ProcessInstanceIdentity process, std::uint32_t windowID, ComputerToolCallScope scope, bool forceWait,
    std::stop_token cancellation) {
  if (cancellation.stop_requested()) co_return webAreaReadinessEvidence(WebAreaReadinessStatus::cancelled);
  std::uint64_t attemptID = 0;
  auto stop = std::make_shared<std::stop_source>();
  {
    const std::lock_guard lock(mutex_);
    // Attempts of processes that ended, or whose id another process now has, are stale.
    std::erase_if(attempts_,
                  [](const Attempt& attempt) { return !platform::processInstanceIsRunning(attempt.process); });
    const bool made = std::ranges::any_of(attempts_, [&](const Attempt& attempt) {
      return attempt.process == process && attempt.windowID == windowID && attempt.scope == scope;
    });
    if (made) co_return std::nullopt;
    attemptID = nextAttemptID_++;
    attempts_.push_back({attemptID, process, windowID, scope});
    active_.emplace(attemptID, Active{scope, stop, false});
  }

  std::optional<WebAreaReadinessStatus> status;
  {
    // The caller's cancellation ends the wait too.
    const std::stop_callback forward(cancellation, [stop] { stop->request_stop(); });
    status = co_await waitForWebArea({process, windowID}, forceWait, stop->get_token());  // co_await-temporary: trivial
  }

  const std::lock_guard lock(mutex_);
  if (const auto active = active_.find(attemptID); active != active_.end() && active->second.released) {
    status = WebAreaReadinessStatus::sessionReleased;
  } else if (cancellation.stop_requested()) {
    status = WebAreaReadinessStatus::cancelled;
  }
  // A wait that did not run to an answer may be made again.
  if (!status || *status == WebAreaReadinessStatus::cancelled || *status == WebAreaReadinessStatus::sessionReleased) {
    std::erase_if(attempts_, [&](const Attempt& attempt) { return attempt.id == attemptID; });
  }
  active_.erase(attemptID);
  if (!status) co_return std::nullopt;
  co_return webAreaReadinessEvidence(*status);
}

void AccessibilityWebReadiness::cancelAll() {
  release([](const ComputerToolCallScope&) { return true; });
}

void AccessibilityWebReadiness::releaseMatching(const std::function<bool(const ComputerToolCallScope&)>& matching) {
  release(matching);
}

void AccessibilityWebReadiness::release(const std::function<bool(const ComputerToolCallScope&)>& matching) {
  const std::lock_guard lock(mutex_);
  for (auto& [id, active] : active_) {
    if (!matching(active.scope)) continue;
    active.released = true;
    active.stop->request_stop();
  }
  std::erase_if(attempts_, [&](const Attempt& attempt) { return matching(attempt.scope); });
}

boost::asio::awaitable<std::optional<WebAreaReadinessStatus>> AccessibilityWebReadiness::waitForWebArea(
    WaitTarget target, bool forceWait, std::stop_token stop) {
  if (stop.stop_requested()) co_return WebAreaReadinessStatus::cancelled;
  auto resolving = blocking_.run([this, target, forceWait] { return windowToWaitOn(target, forceWait); });
  const auto window = co_await std::move(resolving);
  if (!window) co_return std::nullopt;

  if (!co_await sleepUnlessStopped(clock_, kInitialDelay, stop)) co_return WebAreaReadinessStatus::cancelled;
  const auto deadline = clock_.now() + kPollingTimeout;
  for (;;) {
    auto polling = blocking_.run([this, target, window = *window, deadline, stop] {
      return poll(target, window, deadline, stop);
    });
    switch (co_await std::move(polling)) {
      case PollEnd::observed:
        co_return WebAreaReadinessStatus::observed;
      case PollEnd::targetChanged:
        co_return WebAreaReadinessStatus::targetChanged;
      case PollEnd::permissionDenied:
        co_return WebAreaReadinessStatus::permissionDenied;
      case PollEnd::cancelled:
        co_return WebAreaReadinessStatus::cancelled;
      case PollEnd::noResult:
        break;
    }
    if (clock_.now() >= deadline) co_return WebAreaReadinessStatus::timedOut;
    if (!co_await sleepUnlessStopped(clock_, kPollInterval, stop)) co_return WebAreaReadinessStatus::cancelled;
    if (clock_.now() >= deadline) co_return WebAreaReadinessStatus::timedOut;
  }
}

std::optional<platform::AccessibilityElement> AccessibilityWebReadiness::windowToWaitOn(const WaitTarget& target,
                                                                                      bool forceWait) {
  const auto resolutionDeadline = clock_.now() + kResolutionTimeout;
  const auto application = client_.applicationElement(target.process.processID);
  (void)client_.setMessagingTimeout(application, kResolutionMessagingTimeoutSeconds);
  const auto windows = client_.copyAttributeValue(application, "AXWindows");
  if (!windows) return std::nullopt;
  std::optional<platform::AccessibilityElement> window;
  for (const auto& candidate : windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
    if (clock_.now() >= resolutionDeadline) return std::nullopt;
    if (client_.windowNumber(candidate) == target.windowID) {
      window = candidate;
      break;
    }
  }
  if (!window) return std::nullopt;

  const auto firstChild = client_.copyAttributeValues(*window, "AXChildren", 0, 1);
  const auto* child = firstChild && !firstChild->empty() ? firstChild->front().as<platform::AccessibilityElement>()
                                                         : nullptr;
  if (forceWait || (child != nullptr && exposesChromeNodeID(client_, *child))) return window;
  return std::nullopt;
}

bool AccessibilityWebReadiness::windowStillBelongsTo(const WaitTarget& target) {
  const auto records = windows_.copyWindowRecords(target.windowID);
  if (!records || records->empty()) return false;
  const auto* owner = records->front().find(platform::window_record_key::ownerPID);
  const auto ownerID = owner != nullptr ? owner->integerValue() : std::nullopt;
  if (!ownerID) return false;
  const auto identity = platform::readProcessInstanceIdentity(static_cast<std::int32_t>(*ownerID));
  return identity && *identity == target.process;
}

AccessibilityWebReadiness::PollEnd AccessibilityWebReadiness::poll(const WaitTarget& target,
                                                                   const platform::AccessibilityElement& window,
                                                                   foundation::Clock::TimePoint deadline,
                                                                   const std::stop_token& stop) {
  if (stop.stop_requested()) return PollEnd::cancelled;
  if (!platform::processInstanceIsRunning(target.process) || !windowStillBelongsTo(target)) {
    return PollEnd::targetChanged;
  }
  // A read that fails ends the poll; the next poll tries again unless this process lost its trust.
  const auto failedRead = [this] { return client_.isProcessTrusted() ? PollEnd::noResult : PollEnd::permissionDenied; };
  std::vector<platform::AccessibilityElement> stack{window};
  std::vector<platform::AccessibilityElement> visited;
  const auto application = client_.applicationElement(target.process.processID);
  // Each read ends by the polling deadline, however slow the target.
  const auto readBeforeDeadline = [&](const platform::AccessibilityElement& element, std::string_view attribute) {
    const std::chrono::duration<double> remaining = deadline - clock_.now();
    (void)client_.setMessagingTimeout(application,
                                      std::max(0.001, std::min(remaining.count(), kResolutionMessagingTimeoutSeconds)));
    return client_.copyAttributeValue(element, attribute);
  };
  while (clock_.now() < deadline && visited.size() < kVisitLimit) {
    if (stop.stop_requested()) return PollEnd::cancelled;
    if (stack.empty()) return PollEnd::noResult;
    const auto element = std::move(stack.back());
    stack.pop_back();
    if (std::ranges::find(visited, element) != visited.end()) continue;
    visited.push_back(element);

    const auto role = readBeforeDeadline(element, "AXRole");
    if (!role && !isNoValue(role.error())) return failedRead();
    if (role && role->as<std::string>() != nullptr && *role->as<std::string>() == kWebAreaRole) {
      return PollEnd::observed;
    }
    const auto children = readBeforeDeadline(element, "AXChildren");
    if (!children && !isNoValue(children.error())) return failedRead();
    if (!children) continue;
    const auto elements = children->elementArray().value_or(std::vector<platform::AccessibilityElement>{});
    const auto room = kVisitLimit - std::min(kVisitLimit, visited.size() + stack.size());
    const auto pushed = std::min(room, elements.size());
    stack.insert(stack.end(), elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(pushed));
  }
  return PollEnd::noResult;
}

}  // namespace wayfern

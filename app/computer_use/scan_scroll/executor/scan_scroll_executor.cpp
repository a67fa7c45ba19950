#include "app/computer_use/scan_scroll/executor/scan_scroll_executor.hpp"

#include <algorithm>
#include <array>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/scan_scroll/loop/scan_scroll_run.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 5> kContinuationKeys = {"windowId", "continuation", "maxScreens", "maxScrolls", "timeoutMs"};
constexpr std::array<std::string_view, 3> kLimitKeys = {"maxScreens", "maxScrolls", "timeoutMs"};

ComputerScanScrollFailure invalidContinuation(std::string reason) {
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::invalidContinuation;
  failure.code = std::move(reason);
  return failure;
}

bool sameWindowMember(const foundation::JsonObject& call, const foundation::JsonObject& stored) {
  const auto a = call.find("windowId");
  const auto b = stored.find("windowId");
  if (a == call.end() || b == stored.end()) return a == call.end() && b == stored.end();
  return a->second == b->second;
}

}  // namespace

MacOSComputerScanScrollExecutor::MacOSComputerScanScrollExecutor(const boost::asio::any_io_executor& executor,
                                                                 MacOSComputerScanScrollScanParts parts)
    : Actor(executor), parts_(std::move(parts)) {
  parts_.isReleased = [this](const foundation::Uuid& scanID) { return releasedScans_.contains(scanID); };
}

boost::asio::awaitable<ComputerScanScrollOutcome> MacOSComputerScanScrollExecutor::execute(foundation::Json arguments,
                                                                                          ComputerToolCallScope scope) {
  return onStrand([this, arguments = std::move(arguments), scope = std::move(scope)]() mutable {
    return executeOnStrand(std::move(arguments), std::move(scope));
  });
}

boost::asio::awaitable<ComputerScanScrollOutcome> MacOSComputerScanScrollExecutor::executeOnStrand(foundation::Json arguments,
                                                                                                  ComputerToolCallScope scope) {
  const auto* call = arguments.ifObject();
  if (call == nullptr) co_return invalidContinuation("expectedObject");

  foundation::JsonObject effective = *call;
  std::optional<MacOSComputerScanScrollPage> anchor;
  std::optional<ComputerPointerPoint> initialScrollPoint;
  if (const auto token = call->find("continuation"); token != call->end()) {
    const auto* text = token->second.ifString();
    const auto cursor = text == nullptr ? cursors_.end() : cursors_.find(*text);
    const bool keysAllowed = std::ranges::all_of(*call, [](const auto& member) {
      return std::ranges::find(kContinuationKeys, member.first) != kContinuationKeys.end();
    });
    if (cursor == cursors_.end() || !cursor->second.scope.sharesThread(scope) || !sameWindowMember(*call, cursor->second.arguments) ||
        !keysAllowed) {
      co_return invalidContinuation("continuationUnavailableOrWrongTarget");
    }
    effective = cursor->second.arguments;
    for (const auto& [name, value] : *call) effective[name] = value;
    for (const auto limit : kLimitKeys) {
      if (!call->contains(limit)) effective.erase(std::string(limit));
    }
    anchor = cursor->second.anchor;
    initialScrollPoint = cursor->second.scrollPoint;
  }

  auto request = ComputerScanScrollRequest::decode(effective);
  if (!request) co_return request.error();
  if (!activeWindows_.insert(request->windowID).second) co_return invalidContinuation("regionCollectionBusy");
  const auto scanID = foundation::Uuid::random();
  activeScans_.emplace(scanID, scope);
  auto metrics = std::make_shared<MacOSComputerScanScrollMetrics>(*parts_.clock, request->timeoutMilliseconds);

  auto scanning = runScan(parts_, *request, std::move(anchor), initialScrollPoint, scanID);
  auto bound = currentScanScrollMetrics.withValue(metrics, std::move(scanning));
  auto scanned = co_await std::move(bound);
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;

  ComputerScanScrollOutcome outcome = ComputerScanScrollFailure{};
  if (!scanned) {
    outcome = std::move(scanned.error());
  } else {
    auto result = std::move(scanned->result);
    result.timings = metrics->jsonValue();
    if (scanned->nextAnchor) {
      effective.erase("continuation");
      effective.erase("startAt");
      storeCursor({scope, std::move(effective), scanned->nextAnchor->withoutCapture(), scanned->confirmedScrollPoint}, scanID,
                  foundation::isCancelled(cancellation), result);
    }
    outcome = std::move(result);
  }
  activeWindows_.erase(request->windowID);
  activeScans_.erase(scanID);
  releasedScans_.erase(scanID);
  co_return outcome;
}

void MacOSComputerScanScrollExecutor::storeCursor(Cursor cursor, const foundation::Uuid& scanID, bool cancelled,
                                                  ComputerScanScrollResult& result) {
  if (releasedScans_.contains(scanID)) {
    result.continuationUnavailable = "sessionReleased";
    return;
  }
  const auto ofThread = std::ranges::count_if(cursors_, [&](const auto& entry) { return entry.second.scope.sharesThread(cursor.scope); });
  if (cancelled || cursors_.size() >= kCursorLimit || static_cast<std::size_t>(ofThread) >= kCursorsPerThread) {
    result.continuationUnavailable = "continuationCapacityReached";
    return;
  }
  auto token = std::string(kTokenPrefix) + foundation::Uuid::random().lowercaseText();
  cursors_.emplace(token, std::move(cursor));
  result.continuation = std::move(token);
}

void MacOSComputerScanScrollExecutor::releaseMatching(const std::function<bool(const ComputerToolCallScope&)>& matches) {
  for (const auto& [scanID, scope] : activeScans_) {
    if (matches(scope)) releasedScans_.insert(scanID);
  }
  std::erase_if(cursors_, [&](const auto& entry) { return matches(entry.second.scope); });
}

boost::asio::awaitable<void> MacOSComputerScanScrollExecutor::release(ComputerToolCallScope scope) {
  return onStrand([this, scope = std::move(scope)]() -> boost::asio::awaitable<void> {
    releaseMatching([&](const ComputerToolCallScope& other) { return other.sharesThread(scope); });
    co_return;
  });
}

boost::asio::awaitable<void> MacOSComputerScanScrollExecutor::releaseScopes(AgentRuntimeGeneration generation, ThreadID threadID) {
  return onStrand([this, generation = std::move(generation), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    releaseMatching([&](const ComputerToolCallScope& scope) {
      const auto& turn = scope.runtimeTurn();
      return turn && turn->generation == generation && turn->threadID == threadID;
    });
    co_return;
  });
}

boost::asio::awaitable<void> MacOSComputerScanScrollExecutor::releaseRuntimeScopes() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    releaseMatching([](const ComputerToolCallScope& scope) { return !scope.isDebug(); });
    co_return;
  });
}

boost::asio::awaitable<std::size_t> MacOSComputerScanScrollExecutor::storedCursors(std::optional<ComputerToolCallScope> scope) {
  return onStrand([this, scope = std::move(scope)]() -> boost::asio::awaitable<std::size_t> {
    if (!scope) co_return cursors_.size();
    co_return static_cast<std::size_t>(
        std::ranges::count_if(cursors_, [&](const auto& entry) { return entry.second.scope.sharesThread(*scope); }));
  });
}

}  // namespace wayfern

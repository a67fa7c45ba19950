#include "app/computer_use/program_host/computer_program_tool.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/computer_use/program_tool/computer_program_tool_description.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Item = ComputerToolContentItem;

constexpr std::size_t kCodeByteLimit = 65'536;
constexpr std::int64_t kShortestTimeout = 1'000;
constexpr std::int64_t kLongestTimeout = 60'000;
constexpr std::chrono::milliseconds kDefaultTimeout(30'000);
constexpr std::array<std::string_view, 4> kArgumentNames = {"code", "title", "timeoutMs", "reset"};

// Kept out of the coroutines: g++ 12 mishandles braced lists and temporaries inside them.
ComputerToolAnswer failureAnswer(std::string_view code) {
  const JsonObject failure{{"error", std::string(code)}, {"decisionRequired", true}};
  return {{Item::inputText(compactJSONText(failure))}, false};
}

bool isDescribeMethod(const std::string& method) { return method == "describe" || method == "describeImages"; }

// {"model": ..., "usage": ...} of a describe call; each member null when the call failed or lacks it.
Json describeUsage(const ComputerProgramNativeReply& reply) {
  const auto* value = reply.success ? reply.value.ifObject() : nullptr;
  const auto member = [&](std::string_view name) {
    const auto* found = value != nullptr ? foundation::findMember(*value, name) : nullptr;
    return found != nullptr ? *found : Json(nullptr);
  };
  return JsonObject{{"model", member("model")}, {"usage", member("usage")}};
}

std::string usageText(const foundation::JsonArray& usage) {
  return compactJSONText(JsonObject{{"computerVisionUsage", usage}});
}

// What giving back the program's input scope met, told apart from how the program itself ended.
std::string cleanupReportText(const std::vector<ComputerScrollWindowRoutingFailure>& warnings, bool programSucceeded) {
  using Case = ComputerScrollWindowRoutingFailure::Case;
  // Competing input of the person alone is no failure of the cleanup.
  const bool failed = std::ranges::any_of(
      warnings, [](const ComputerScrollWindowRoutingFailure& warning) { return warning.kind != Case::focusStealPreventionCompetingInputObserved; });
  const std::string status = failed ? "failed" : "completed";
  foundation::JsonArray codes;
  foundation::JsonArray evidence;
  for (const auto& warning : warnings) {
    codes.emplace_back(std::string(warning.code()));
    evidence.push_back(warning.jsonValue());
  }
  const JsonObject report{
      {"stage", "inputScopeCleanup"},
      {"status", status},
      {"programExecutionStatus", programSucceeded ? "completed" : "failed"},
      {"inputScopeCleanupStatus", status},
      {"actionReplayAuthorized", false},
      {"decisionRequired", failed},
      {"warnings", std::move(codes)},
      {"warningEvidence", std::move(evidence)},
      {"description",
       "Program execution and input-scope cleanup are separate outcomes. A cleanup failure does not undo delivered input "
       "or prove the target action failed. Inspect the intended target result before choosing any further action; do not "
       "replay this program merely because cleanup failed. Competing user input alone does not prove automation stole focus."}};
  return compactJSONText(report);
}

ComputerProgramNativeReply replyOf(std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure> routed) {
  if (routed) return std::move(*routed);
  return ComputerProgramNativeReply::failure(std::string(foundation::caseName(routed.error())));
}

ComputerProgramExecutionContext contextOf(const ComputerProgramToolCall& call) {
  return {foundation::Uuid::random(), ComputerToolCallScope::runtime(call.runtimeGeneration, call.threadID, call.turnID),
          call.visionServiceSelection};
}

}  // namespace

ComputerProgramTool::ComputerProgramTool(const boost::asio::any_io_executor& executor,
                                         MacOSComputerProgramProcessConfiguration process,
                                         std::shared_ptr<ComputerProgramNativeRouting> natives)
    : Actor(executor), process_(std::move(process)), natives_(std::move(natives)) {}

const foundation::Json& ComputerProgramTool::toolSpecification() { return computerProgramToolDescription(); }

boost::asio::awaitable<ComputerToolOutcome> ComputerProgramTool::handle(ComputerProgramToolCall call) {
  if (!call.toolNamespace || *call.toolNamespace != kComputerProgramNamespace || call.tool != kComputerProgramTool) {
    co_return std::unexpected(ComputerToolDispatchFailure::unavailable);
  }
  auto key = ComputerProgramSessionKey::runtime(call.runtimeGeneration, call.threadID);
  auto running = onStrand([this, call = std::move(call), key = std::move(key)]() mutable {
    return run(std::move(call), std::move(key));
  });
  co_return co_await std::move(running);
}

boost::asio::awaitable<ComputerToolAnswer> ComputerProgramTool::run(ComputerProgramToolCall call,
                                                                    ComputerProgramSessionKey key) {
  requireOwnStrand();
  // A cancelled call still gives back what it holds (the session's admission, the program's leases).
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (!activeSessions_.insert(key).second) co_return failureAnswer("sessionBusy");
  std::optional<ComputerToolAnswer> refused;
  Arguments arguments{"", kDefaultTimeout, false};
  const auto* object = call.arguments.ifObject();
  const auto* code = object != nullptr ? foundation::findMember(*object, "code") : nullptr;
  const auto* timeout = object != nullptr ? foundation::findMember(*object, "timeoutMs") : nullptr;
  const auto* reset = object != nullptr ? foundation::findMember(*object, "reset") : nullptr;
  const auto known = [](const auto& member) {
    return std::find(kArgumentNames.begin(), kArgumentNames.end(), member.first) != kArgumentNames.end();
  };
  if (object == nullptr || object->empty() || !std::all_of(object->begin(), object->end(), known) || code == nullptr ||
      code->ifString() == nullptr || code->ifString()->size() > kCodeByteLimit) {
    refused = failureAnswer("invalidProgramArguments");
  } else if (timeout != nullptr && (timeout->ifInteger() == nullptr || *timeout->ifInteger() < kShortestTimeout ||
                                    *timeout->ifInteger() > kLongestTimeout)) {
    refused = failureAnswer("invalidProgramTimeout");
  } else if (reset != nullptr && reset->ifBool() == nullptr) {
    refused = failureAnswer("invalidProgramReset");
  } else {
    arguments.code = *code->ifString();
    if (timeout != nullptr) arguments.timeout = std::chrono::milliseconds(*timeout->ifInteger());
    arguments.reset = reset != nullptr && *reset->ifBool();
  }
  ComputerToolAnswer answer;
  if (refused) {
    answer = std::move(*refused);
  } else {
    auto executing = execute(call, key, arguments);
    answer = co_await std::move(executing);
  }
  activeSessions_.erase(key);
  co_return answer;
}

boost::asio::awaitable<ComputerToolAnswer> ComputerProgramTool::execute(
    const ComputerProgramToolCall& call, const ComputerProgramSessionKey& key, const Arguments& arguments) {
  auto existing = sessions_.find(key);
  if (arguments.reset && existing != sessions_.end()) {
    const auto host = existing->second;
    if (co_await host->busy()) co_return failureAnswer("sessionBusy");
    co_await host->resetSession();
    co_await releaseNativeThread(call);
  }
  // The map may have changed while the reset was awaited.
  existing = sessions_.find(key);
  std::shared_ptr<MacOSComputerProgramProcess> host;
  if (existing != sessions_.end()) {
    host = existing->second;
  } else if (sessions_.size() >= kSessionLimit) {
    co_return failureAnswer("computerSessionLimitExceeded");
  } else {
    host = std::make_shared<MacOSComputerProgramProcess>(strand(), process_);
    sessions_.emplace(key, host);
  }

  auto usage = std::make_shared<foundation::JsonArray>();
  const auto context = contextOf(call);
  const ComputerProgramNativeHandler nativeHandler =
      [natives = natives_, context, usage](
          ComputerProgramNativeRequest request) -> boost::asio::awaitable<ComputerProgramNativeReply> {
    std::optional<std::size_t> reserved;
    if (isDescribeMethod(request.method)) {
      reserved = usage->size();
      usage->emplace_back(nullptr);
    }
    const bool describes = reserved.has_value();
    auto routing = natives->route(std::move(request), context);
    auto routed = co_await std::move(routing);
    ComputerProgramNativeReply reply = replyOf(std::move(routed));
    if (describes) (*usage)[*reserved] = describeUsage(reply);
    co_return reply;
  };
  auto executing = host->execute(arguments.code, arguments.timeout, nativeHandler);
  std::optional<ComputerToolAnswer> executed;
  try {
    executed = co_await std::move(executing);
  } catch (const boost::system::system_error& error) {
    // Cancelled before the host began the cell: nothing ran, and the program's end still follows.
    if (error.code() != boost::asio::error::operation_aborted) throw;
  }
  ComputerToolAnswer answer =
      executed ? std::move(*executed) : failureAnswer(foundation::caseName(MacOSComputerProgramProcessFailure::cancelled));
  // A worker that ended took the thread's program state with it; a cancelled call that left it running
  // keeps no menu watch past its own end.
  if (!co_await host->workerRunning()) {
    co_await releaseNativeThread(call);
  } else if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    auto stopping = natives_->stopCancelledCall(context.scope);
    co_await std::move(stopping);
  }
  auto ending = natives_->endProgram(context.programID);
  const auto warnings = co_await std::move(ending);

  if (releaseAfterExecution_.erase(key) > 0) {
    sessions_.erase(key);
    co_await host->resetSession();
    co_await releaseNativeThread(call);
  }
  if (!warnings.empty()) answer.contentItems.push_back(Item::inputText(cleanupReportText(warnings, answer.success)));
  answer.contentItems.push_back(Item::inputText(usageText(*usage)));
  co_return answer;
}

boost::asio::awaitable<void> ComputerProgramTool::releaseTurn(AgentRuntimeGeneration generation, ThreadID threadID,
                                                              AgentTurnID turnID) {
  auto releasing = natives_->releaseTurn(ComputerToolCallScope::runtime(generation, std::move(threadID), std::move(turnID)));
  co_await std::move(releasing);
}

boost::asio::awaitable<void> ComputerProgramTool::releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) {
  return onStrand([this, generation, threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    const auto key = ComputerProgramSessionKey::runtime(generation, threadID);
    // What the thread's programs keep going stops now, even under a call in progress; that call
    // finishes the release when it ends.
    auto stopping = natives_->stopThread(generation, threadID);
    co_await std::move(stopping);
    if (activeSessions_.contains(key)) {
      releaseAfterExecution_.insert(key);
      co_return;
    }
    if (const auto found = sessions_.find(key); found != sessions_.end()) {
      const auto host = found->second;
      sessions_.erase(found);
      co_await host->resetSession();
    }
    auto releasing = natives_->releaseThread(generation, threadID);
    co_await std::move(releasing);
  });
}

boost::asio::awaitable<void> ComputerProgramTool::releaseNativeThread(const ComputerProgramToolCall& call) {
  auto releasing = natives_->releaseThread(call.runtimeGeneration, call.threadID);
  co_await std::move(releasing);
}

boost::asio::awaitable<void> ComputerProgramTool::releaseAll() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    auto former = std::exchange(sessions_, {});
    releaseAfterExecution_.clear();
    for (auto& [key, host] : former) co_await host->resetSession();
    auto releasing = natives_->releaseAll();
    co_await std::move(releasing);
  });
}

}  // namespace wayfern

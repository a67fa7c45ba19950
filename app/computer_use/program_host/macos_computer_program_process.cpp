#include "app/computer_use/program_host/macos_computer_program_process.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <array>
#include <variant>

#include "app/computer_use/program_host/computer_program_action_window_observations.hpp"
#include "app/computer_use/program_host/computer_program_activity.hpp"
#include "app/computer_use/program_host/computer_program_cell_output.hpp"
#include "app/computer_use/program_host/computer_program_leavable_native_call.hpp"
#include "app/computer_use/program_host/computer_program_worker_end.hpp"
#include "foundation/concurrency/call_deadline.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/program_runtime/wire/computer_program_wire.hpp"

namespace wayfern {

// What one execution has done so far; the failure answer reports it.
struct ComputerProgramCellState {
  std::string cellID;
  // When the execution's time-out ends it, on the host's clock.
  foundation::ContinuousClock::time_point ends;
  // The host's strand carrying the same deadline, where the native calls run and wait no longer.
  boost::asio::any_io_executor nativeCalls;
  ComputerProgramCellOutput output;
  std::int64_t operationCount = 0;
  std::int64_t completedActions = 0;
  std::optional<foundation::Json> lastActionOutcome;
  std::optional<std::pair<std::string, foundation::Json>> nativeFailureBeforeProjection;
  std::optional<std::string> nativeInFlight;
  std::optional<std::string> sessionNotice;
  // The window changes its actions were followed by, shown once near the end of the answer.
  ComputerProgramActionWindowObservations actionWindows;
  // What it did, for the person reading the call.
  ComputerProgramActivity activity;
};

namespace {

using Failure = MacOSComputerProgramProcessFailure;
using Item = ComputerToolContentItem;
using foundation::Json;
using foundation::JsonObject;
namespace Texts = ComputerProgramAnswerTexts;

constexpr auto kMemoryWatchInterval = std::chrono::milliseconds(50);
constexpr std::size_t kEvidenceMemberTextBytes = 128;
constexpr std::array<std::string_view, 8> kNativeMembers = {"kind",      "cell", "id", "method", "arguments",
                                                            "windowTarget", "emit", "disableDiffing"};
constexpr std::array<std::string_view, 24> kReadRegionEvidenceMembers = {
    "stopReason", "coverage",      "continuation",        "continuationUnavailable", "evidence",
    "elapsedMs",  "scrollsPerformed", "scrollAttempts",   "pagesObserved",           "scrollReference",
    "screenshotDirectory", "savedPages", "cause",         "decisionRequired",        "actionReplayAuthorized",
    "status",     "boundary",      "moreContent",         "reason",                  "textIncomplete",
    "textFile",   "nextOffset",    "observationError",    "error"};
constexpr std::array<std::string_view, 7> kFailureEvidenceMembers = {
    "error", "status", "reason", "code", "outcomeUnknown", "decisionRequired", "actionReplayAuthorized"};

// Ends an execution from inside one of its tasks; `execute` turns it into the failure answer. Never
// thrown from inside a co_await expression: g++ 12 mishandles the expression's temporaries then.
struct CellFailure {
  Failure failure;
};

Failure failureOf(program_runtime::ProgramWorkerFailure failure) {
  using Worker = program_runtime::ProgramWorkerFailure;
  switch (failure) {
    case Worker::transportFailed: return Failure::transportFailed;
    case Worker::workerExited: return Failure::workerExited;
    case Worker::workerIdentityRefused: return Failure::workerSignatureInvalid;
    case Worker::workerProtocolViolation: return Failure::workerProtocolViolation;
    case Worker::messageTooLarge: return Failure::nativeResultLimitExceeded;
    case Worker::workerResourceObservationFailed: return Failure::workerResourceObservationFailed;
  }
  return Failure::transportFailed;
}

template <typename T>
T orFail(std::expected<T, program_runtime::ProgramWorkerFailure> result) {
  if (!result) throw CellFailure{failureOf(result.error())};
  return std::move(*result);
}

void orFail(std::expected<void, program_runtime::ProgramWorkerFailure> result) {
  if (!result) throw CellFailure{failureOf(result.error())};
}

boost::asio::awaitable<void> throwIfCancelled() {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(state)) throw boost::system::system_error(boost::asio::error::operation_aborted);
}

// Helpers that build objects from literals are plain functions: g++ 12 miscompiles braced lists of
// string literals inside coroutines.
JsonObject withoutMember(JsonObject object, std::string_view name) {
  if (const auto found = object.find(name); found != object.end()) object.erase(found);
  return object;
}

JsonObject withoutWindowFeedback(const JsonObject& object) {
  return withoutMember(withoutMember(object, "actionWindowFeedback"), "postObservationWindowFeedback");
}

JsonObject preparationMembers(const JsonObject& value) {
  JsonObject preparation;
  for (const std::string_view name : {"accessibilityPreparation", "observationSettle"}) {
    if (const auto* member = foundation::findMember(value, name)) preparation.emplace(std::string(name), *member);
  }
  return preparation;
}

bool isReadyMessage(const JsonObject& message) { return message == JsonObject{{"kind", "ready"}, {"version", 1}}; }

ComputerProgramNativeRequest nativeRequest(const std::string& method, const Json& arguments, const Json& windowTarget,
                                           bool emit, bool disableDiffing) {
  return {method, arguments, windowTarget, emit, disableDiffing};
}

std::vector<Item> textItems(const std::string& text) { return {Item::inputText(text)}; }

Json actionEvidence(const std::string& method, const Json& value);

Json actionOutcome(const std::string& method, const ComputerProgramNativeReply& reply) {
  return JsonObject{{"method", method}, {"success", reply.success}, {"evidence", actionEvidence(method, reply.value)}};
}

JsonObject executeMessage(const std::string& cellID, const std::string& code) {
  return {{"kind", "execute"}, {"cell", cellID}, {"code", code}};
}

Json actionEvidence(const std::string& method, const Json& value) {
  const auto* object = value.ifObject();
  if (object == nullptr) return value;
  if (method != "readRegion") return withoutWindowFeedback(*object);
  JsonObject kept;
  for (const auto name : kReadRegionEvidenceMembers) {
    if (const auto* member = foundation::findMember(*object, name)) kept.emplace(std::string(name), *member);
  }
  return kept;
}

Json nativeFailureEvidence(const std::string& method, const Json& value, const ComputerProgramNativeRouting& rendering) {
  const std::string rendered = rendering.renderText(value);
  JsonObject evidence{{"method", method},
                      {"success", false},
                      {"evidenceSummary", Texts::firstKibibyte(rendered)},
                      {"evidenceTruncated", rendered.size() > 1024}};
  if (const auto* object = value.ifObject()) {
    for (const auto name : kFailureEvidenceMembers) {
      const auto* member = foundation::findMember(*object, name);
      if (member == nullptr) continue;
      const auto* text = member->ifString();
      if (member->ifBool() != nullptr || (text != nullptr && text->size() <= kEvidenceMemberTextBytes)) {
        evidence.emplace(std::string(name), *member);
      }
    }
  }
  return evidence;
}

bool isTextItem(const Item& item) { return item.kind() == Item::Case::inputText; }

ComputerToolAnswer completedAnswer(const ComputerProgramCellState& cell, bool success,
                                   std::vector<Item> errorItems) {
  ComputerToolAnswer answer{{}, success, cell.activity.jsonValue()};
  if (cell.sessionNotice) answer.contentItems.push_back(Item::inputText(*cell.sessionNotice));
  answer.contentItems.insert(answer.contentItems.end(), cell.output.items().begin(), cell.output.items().end());
  if (auto windows = cell.actionWindows.item()) answer.contentItems.push_back(std::move(*windows));
  answer.contentItems.insert(answer.contentItems.end(), errorItems.begin(), errorItems.end());
  answer.contentItems.push_back(Item::inputText(Texts::receipt(success, cell.operationCount, cell.completedActions)));
  return answer;
}

// The first of three tasks to end decides, even by failing (its exception passes on); the others are
// cancelled and awaited.
boost::asio::awaitable<void> firstToEnd(boost::asio::awaitable<void> run, boost::asio::awaitable<void> deadline,
                                        boost::asio::awaitable<void> watch) {
  const auto executor = co_await boost::asio::this_coro::executor;
  auto results = co_await boost::asio::experimental::make_parallel_group(
                     boost::asio::co_spawn(executor, std::move(run), boost::asio::deferred),
                     boost::asio::co_spawn(executor, std::move(deadline), boost::asio::deferred),
                     boost::asio::co_spawn(executor, std::move(watch), boost::asio::deferred))
                     .async_wait(boost::asio::experimental::wait_for_one(), boost::asio::use_awaitable);
  const auto& [order, runFailure, deadlineFailure, watchFailure] = results;
  const std::exception_ptr& failure = order[0] == 0 ? runFailure : order[0] == 1 ? deadlineFailure : watchFailure;
  if (failure) std::rethrow_exception(failure);
}

JsonObject resultMessage(const ComputerProgramCellState& cell, std::int64_t id, const ComputerProgramNativeReply& reply,
                         const std::string& stateText, const std::string& accessibilityText,
                         foundation::JsonArray emittedTexts) {
  return {
      {"kind", "result"},
      {"cell", cell.cellID},
      {"id", id},
      {"success", reply.success},
      {"value", reply.value},
      {"stateText", stateText},
      {"accessibilityText", accessibilityText},
      {"imageBase64", reply.imageData ? Json(foundation::base64Encode(*reply.imageData)) : Json(nullptr)},
      {"windowBinding", reply.windowBinding},
      {"applicationInstructions", reply.applicationInstructions},
      {"emittedTexts", std::move(emittedTexts)},
      {"remainingTextOutputBytes", cell.output.remainingTextBytes()},
      {"remainingOutputItems", cell.output.remainingItems()},
  };
}

}  // namespace

MacOSComputerProgramProcess::MacOSComputerProgramProcess(const boost::asio::any_io_executor& executor,
                                                         MacOSComputerProgramProcessConfiguration configuration)
    : Actor(executor), configuration_(std::move(configuration)) {}

MacOSComputerProgramProcess::~MacOSComputerProgramProcess() = default;

boost::asio::awaitable<bool> MacOSComputerProgramProcess::busy() {
  return onStrand([this]() -> boost::asio::awaitable<bool> { co_return busy_; });
}

boost::asio::awaitable<bool> MacOSComputerProgramProcess::workerRunning() {
  return onStrand([this]() -> boost::asio::awaitable<bool> { co_return worker_ && worker_->running(); });
}

boost::asio::awaitable<void> MacOSComputerProgramProcess::resetSession() {
  return onStrand([this]() -> boost::asio::awaitable<void> { (void)co_await resetOnStrand(); });
}

boost::asio::awaitable<std::optional<platform::ChildTermination>> MacOSComputerProgramProcess::resetOnStrand() {
  requireOwnStrand();
  // Taken first, so that nothing started during the wait below uses the ending worker.
  auto worker = std::exchange(worker_, nullptr);
  observedAX_.clear();
  elementNumbers_.clear();
  shownNames_.clear();
  sessionWasReset_ = true;
  if (!worker) co_return std::nullopt;
  auto ending = worker->terminate(*configuration_.clock, configuration_.terminationGrace);
  co_return co_await std::move(ending);
}

boost::asio::awaitable<ComputerToolAnswer> MacOSComputerProgramProcess::execute(
    std::string code, std::chrono::milliseconds timeout, ComputerProgramNativeHandler nativeHandler) {
  // Shared: a native call the cell leaves at its end keeps it until the call ends.
  return onStrand([this, code = std::move(code), timeout,
                   handler = std::make_shared<const ComputerProgramNativeHandler>(std::move(nativeHandler))]()
                      -> boost::asio::awaitable<ComputerToolAnswer> {
    // A cancellation ends the cell below; the reset and the answer after it still run.
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    if (busy_) {
      const ComputerProgramCellState refused;
      co_return failureResponse(refused, Failure::sessionBusy);
    }
    busy_ = true;
    ComputerProgramCellState cell;
    cell.cellID = foundation::Uuid::random().text();
    cell.ends = configuration_.clock->continuousNow() + std::chrono::duration_cast<foundation::ContinuousClock::duration>(timeout);
    cell.nativeCalls = foundation::executorWithCallDeadline(co_await boost::asio::this_coro::executor,
                                                            std::chrono::steady_clock::now() + timeout);
    std::optional<ComputerToolAnswer> answer;
    Failure failure = Failure::workerProtocolViolation;
    try {
      // The cell's tasks hear only of cancellations that come after they started.
      co_await throwIfCancelled();
      // Made apart from their await: g++ 12 destroys the temporaries of a co_await expression twice.
      auto race = firstToEnd(runCell(cell, code, handler, answer), enforceDeadline(cell.ends), watchWorkerMemory());
      co_await std::move(race);
    } catch (const CellFailure& ended) {
      failure = ended.failure;
    } catch (const boost::system::system_error& error) {
      failure = error.code() == boost::asio::error::operation_aborted ? Failure::cancelled : Failure::transportFailed;
    } catch (...) {
      // Not a failure of the worker's own: the cell ends as a broken transport, and the cause is reported.
      foundation::reportEscapedException("computer program cell", std::current_exception());
      failure = Failure::transportFailed;
    }
    if (!answer) {
      const auto ended = co_await resetOnStrand();
      answer = failureResponse(cell, failure, ended);
    }
    busy_ = false;
    co_return std::move(*answer);
  });
}

boost::asio::awaitable<void> MacOSComputerProgramProcess::startWorker() {
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  const program_runtime::ProgramWorkerLaunch launch{.executable = configuration_.launch.executable,
                                                    .label = kComputerProgramWorkerPackagePath,
                                                    .identifier = kComputerProgramWorkerSigningIdentifier,
                                                    .identityCheck = configuration_.launch.signatureValidator,
                                                    .blocking = configuration_.launch.blocking,
                                                    .arguments = {},
                                                    .frameFormat = program_runtime::ComputerProgramWire::kFrameFormat};
  auto starting = program_runtime::ProgramWorkerConnection::start(launch);
  auto started = co_await std::move(starting);
  worker_ = orFail(std::move(started));
  lastNativeID_ = 0;
  auto readyMessage = co_await worker_->readMessage();
  const auto ready = orFail(std::move(readyMessage));
  if (!isReadyMessage(ready)) throw CellFailure{Failure::workerProtocolViolation};
}

boost::asio::awaitable<void> MacOSComputerProgramProcess::runCell(ComputerProgramCellState& cell, const std::string& code,
                                                                  const NativeHandler& nativeHandler,
                                                                  std::optional<ComputerToolAnswer>& answer) {
  if (!worker_) {
    co_await startWorker();
    cell.sessionNotice = std::string(sessionWasReset_ ? Texts::kResetNotice : Texts::kNewSessionNotice);
  } else if (sessionWasReset_) {
    cell.sessionNotice = std::string(Texts::kResetNotice);
  }
  sessionWasReset_ = false;
  // A reset while the cell waits closes this worker's pipes: the cell then ends with `workerExited`.
  const auto worker = worker_;
  const JsonObject execute = executeMessage(cell.cellID, code);
  auto sent = co_await worker->sendMessage(execute);
  orFail(sent);
  co_await throwIfCancelled();
  for (;;) {
    auto received = co_await worker->readMessage();
    const auto message = orFail(std::move(received));
    const auto* cellID = foundation::findString(message, "cell");
    const auto* kind = foundation::findString(message, "kind");
    if (cellID == nullptr || *cellID != cell.cellID || kind == nullptr) throw CellFailure{Failure::workerProtocolViolation};
    if (*kind == "output") {
      const auto* text = foundation::findString(message, "text");
      if (text == nullptr) throw CellFailure{Failure::workerProtocolViolation};
      if (!cell.output.append(textItems(*text))) throw CellFailure{Failure::outputLimitExceeded};
      co_await throwIfCancelled();
    } else if (*kind == "native") {
      co_await serveNativeRequest(cell, message, nativeHandler);
    } else if (*kind == "complete") {
      const auto* success = foundation::findMember(message, "success");
      const auto* resetRequired = foundation::findMember(message, "resetRequired");
      if (success == nullptr || success->ifBool() == nullptr || resetRequired == nullptr ||
          resetRequired->ifBool() == nullptr) {
        throw CellFailure{Failure::workerProtocolViolation};
      }
      std::vector<Item> errorItems;
      if (const auto* error = foundation::findString(message, "error")) errorItems.push_back(Item::inputText(Texts::programError(*error)));
      if (*resetRequired->ifBool()) {
        errorItems.push_back(Item::inputText(std::string(Texts::kUnfinishedOperationReset)));
        (void)co_await resetOnStrand();
      }
      answer = completedAnswer(cell, *success->ifBool(), std::move(errorItems));
      co_return;
    } else {
      throw CellFailure{Failure::workerProtocolViolation};
    }
  }
}

boost::asio::awaitable<void> MacOSComputerProgramProcess::serveNativeRequest(ComputerProgramCellState& cell,
                                                                            const JsonObject& message,
                                                                            const NativeHandler& nativeHandler) {
  const auto* id = foundation::findMember(message, "id");
  const auto* method = foundation::findString(message, "method");
  const auto* arguments = foundation::findMember(message, "arguments");
  const auto* windowTarget = foundation::findMember(message, "windowTarget");
  const auto* emit = foundation::findMember(message, "emit");
  const auto* disableDiffing = foundation::findMember(message, "disableDiffing");
  const bool valid = id != nullptr && id->ifInteger() != nullptr && *id->ifInteger() > lastNativeID_ &&
                     method != nullptr && arguments != nullptr && windowTarget != nullptr && emit != nullptr &&
                     emit->ifBool() != nullptr && disableDiffing != nullptr && disableDiffing->ifBool() != nullptr &&
                     message.size() == kNativeMembers.size();
  if (!valid) throw CellFailure{Failure::workerProtocolViolation};
  if (cell.operationCount >= kNativeRequestLimit) throw CellFailure{Failure::operationLimitExceeded};
  lastNativeID_ = *id->ifInteger();
  ++cell.operationCount;
  co_await throwIfCancelled();
  cell.nativeInFlight = *method;
  const ComputerProgramNativeRequest request = nativeRequest(*method, *arguments, *windowTarget, *emit->ifBool(),
                                                            *disableDiffing->ifBool());
  // Left unanswered at the cell's end, whatever the call waits for.
  auto handling = serveLeavableNativeCall(cell.nativeCalls, nativeHandler, request);
  ComputerProgramNativeReply reply = co_await std::move(handling);
  // A call whose waits ran out with the cell's time ends the cell as still in flight, not as its failure.
  if (configuration_.clock->continuousNow() >= cell.ends) throw CellFailure{Failure::deadlineExceeded};
  cell.nativeInFlight.reset();
  shownNames_.learn(reply);
  cell.activity.record(request, reply, shownNames_);

  if (reply.success) {
    cell.nativeFailureBeforeProjection.reset();
  } else {
    cell.nativeFailureBeforeProjection.emplace(request.method, reply.value);
  }
  if (reply.isAction) {
    if (reply.success) ++cell.completedActions;
    cell.lastActionOutcome = actionOutcome(request.method, reply);
  }
  if (reply.actionWindowFeedback) cell.actionWindows.record(*reply.actionWindowFeedback, cell.operationCount);
  if (reply.postObservationWindowFeedback) cell.actionWindows.record(*reply.postObservationWindowFeedback, cell.operationCount);

  const auto& rendering = *configuration_.rendering;
  // Observations of a bound window carry their elements' stable numbers, in the value and in its texts.
  if (!reply.windowBinding.isNull()) {
    auto numbered = elementNumbers_.number(reply.value, reply.windowBinding, reply.fullAXWindowID,
                                           [&rendering](const Json& value) { return rendering.renderText(value); });
    if (!numbered) throw CellFailure{Failure::workerProtocolViolation};
    reply.content = ComputerProgramWindowElementNumbers::replacingRenderedTexts(std::move(reply.content), *numbered);
    reply.value = std::move(numbered->value);
  }
  if (reply.actionWindowFeedback && reply.value.ifObject() != nullptr) reply.value = withoutWindowFeedback(*reply.value.ifObject());
  const auto* valueObject = reply.value.ifObject();
  std::string stateText;
  if (request.method == "inspect" && valueObject != nullptr) {
    stateText = rendering.renderText(withoutMember(*valueObject, "accessibilityPreparation"));
  } else if (request.method == "getAXState") {
    stateText = rendering.renderText(reply.value);
  }
  std::string accessibilityText;
  if ((request.method == "getAXState" || request.method == "getScreenshot" || request.method == "getAXStateAndScreenshot") &&
      valueObject != nullptr && !valueObject->empty()) {
    if (const auto* accessibility = foundation::findMember(*valueObject, "accessibility")) {
      accessibilityText = rendering.renderText(*accessibility);
    }
  }

  foundation::JsonArray emittedTexts;
  if (request.emit || !reply.success || reply.requiresAttention) {
    const bool summariesAllowed = !(request.method == "getScreenshot" && reply.success);
    auto candidates = emissionItems(reply, request.disableDiffing, summariesAllowed);
    std::vector<Item> chosen;
    if (!reply.success) {
      chosen = std::move(candidates);
    } else if (request.method == "getAXState") {
      chosen.push_back(!candidates.empty() && isTextItem(candidates.front()) ? candidates.front()
                                                                             : Item::inputText(accessibilityText));
      if (valueObject != nullptr) {
        const JsonObject preparation = preparationMembers(*valueObject);
        if (!preparation.empty()) chosen.push_back(Item::inputText(rendering.renderText(preparation)));
      }
    } else if (request.method == "getScreenshot") {
      if (!candidates.empty()) chosen.assign(candidates.begin() + 1, candidates.end());
    } else {
      chosen = std::move(candidates);
    }
    auto appended = cell.output.append(std::move(chosen));
    if (!appended) throw CellFailure{Failure::outputLimitExceeded};
    for (const auto& item : *appended) {
      if (isTextItem(item)) emittedTexts.emplace_back(item.value());
    }
  }
  co_await throwIfCancelled();

  const JsonObject result = resultMessage(cell, *id->ifInteger(), reply, stateText, accessibilityText,
                                          std::move(emittedTexts));

  // A reset while the handler ran took the pipes: the send then ends the cell with `workerExited`.
  if (!worker_) throw CellFailure{Failure::workerExited};
  auto sent = co_await worker_->sendMessage(result);
  orFail(sent);
  cell.nativeFailureBeforeProjection.reset();
  co_await throwIfCancelled();
}

std::vector<Item> MacOSComputerProgramProcess::emissionItems(const ComputerProgramNativeReply& reply,
                                                             bool disableDiffing, bool summariesAllowed) {
  const auto& rendering = *configuration_.rendering;
  const auto* valueObject = reply.value.ifObject();
  if (valueObject != nullptr) {
    if (const auto* accessibility = foundation::findMember(*valueObject, "accessibility")) {
      ComputerProgramNativeReply observation;
      observation.value = *accessibility;
      observation.success = accessibility->ifObject() != nullptr && accessibility->find("error") == nullptr;
      observation.fullAXWindowID = reply.fullAXWindowID;
      observation.windowBinding = reply.windowBinding;
      auto items = emissionItems(observation, disableDiffing, summariesAllowed);
      items.push_back(Item::inputText(rendering.renderText(withoutMember(*valueObject, "accessibility"))));
      for (const auto& item : reply.content) {
        if (!isTextItem(item)) items.push_back(item);
      }
      return items;
    }
  }
  if (summariesAllowed && reply.success && reply.fullAXWindowID) {
    const std::uint32_t window = *reply.fullAXWindowID;
    std::string text = rendering.renderText(reply.value);
    const auto baseline = observedAX_.find(window);
    if (!disableDiffing && !reply.windowBinding.isNull() && baseline != observedAX_.end() &&
        baseline->second.binding == reply.windowBinding) {
      if (auto summary = rendering.changeSummary(baseline->second.value, reply.value, window);
          summary && summary->size() < text.size()) {
        text = std::move(*summary);
      }
    }
    observedAX_.insert_or_assign(window, Observation{reply.windowBinding, reply.value});
    return {Item::inputText(std::move(text))};
  }
  if (!reply.content.empty()) return reply.content;
  return {Item::inputText(rendering.renderText(reply.value))};
}

ComputerToolAnswer MacOSComputerProgramProcess::failureResponse(
    const ComputerProgramCellState& cell, Failure failure, const std::optional<platform::ChildTermination>& workerEnd) const {
  const auto& rendering = *configuration_.rendering;
  JsonObject failureObject{
      {"error", std::string(foundation::caseName(failure))},
      {"sessionReset", sessionWasReset_},
      {"resetScope", sessionWasReset_ ? Json("computerJavaScriptSession") : Json(nullptr)},
      {"successfulActionCalls", cell.completedActions},
      {"lastActionOutcome", cell.lastActionOutcome.value_or(Json(nullptr))},
      {"nativeFailureBeforeProjection",
       cell.nativeFailureBeforeProjection
           ? nativeFailureEvidence(cell.nativeFailureBeforeProjection->first, cell.nativeFailureBeforeProjection->second,
                                   rendering)
           : Json(nullptr)},
      {"nativeOperationInFlight", cell.nativeInFlight ? Json(*cell.nativeInFlight) : Json(nullptr)},
      {"decisionRequired", true},
  };
  failureObject.merge(computerProgramWorkerEndMembers(failure, workerEnd, kResidentMemoryLimit));
  ComputerToolAnswer answer{{}, false, cell.activity.jsonValue()};
  if (cell.sessionNotice) answer.contentItems.push_back(Item::inputText(*cell.sessionNotice));
  answer.contentItems.insert(answer.contentItems.end(), cell.output.items().begin(), cell.output.items().end());
  if (auto windows = cell.actionWindows.item()) answer.contentItems.push_back(std::move(*windows));
  answer.contentItems.push_back(Item::inputText(compactJSONText(failureObject)));
  return answer;
}

boost::asio::awaitable<void> MacOSComputerProgramProcess::enforceDeadline(foundation::ContinuousClock::time_point ends) {
  co_await configuration_.clock->sleepUntilContinuous(ends);
  throw CellFailure{Failure::deadlineExceeded};
}

boost::asio::awaitable<void> MacOSComputerProgramProcess::watchWorkerMemory() {
  for (;;) {
    co_await configuration_.clock->sleepFor(kMemoryWatchInterval);
    const auto worker = worker_;
    if (!worker || !worker->running()) continue;
    const auto resident = worker->residentBytes();
    // A worker that ended between the two looks is the run task's to notice, not a failed observation.
    if (!resident && !worker->running()) continue;
    if (orFail(resident) > kResidentMemoryLimit) throw CellFailure{Failure::workerMemoryLimitExceeded};
  }
}

}  // namespace wayfern

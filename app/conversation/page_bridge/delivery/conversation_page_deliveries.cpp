#include "app/conversation/page_bridge/delivery/conversation_page_deliveries.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "app/agent_runtime/bus/agent_runtime_bus_turn_telemetry_attribution.hpp"
#include "app/conversation/page_bridge/delivery/conversation_bus_calls.hpp"
#include "app/conversation/page_bridge/delivery/conversation_operation_failure_report.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_payload.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/text/failure_text.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using Gate = ConversationJavaScriptDeliveryGate;

constexpr std::string_view kReceiveJSONCall =
    "return window.WayfernConversationNative\n    .receiveJSON(\n        generation,\n        transferEpoch,\n"
    "        json\n    )";
constexpr std::string_view kReceiveFrameCall = "return window.WayfernConversationNative\n    .receiveFrame(frame)";
constexpr std::string_view kResetTransfersCall =
    "return window.WayfernConversationNative\n    .resetTransfers(\n        generation,\n        currentEpoch,\n"
    "        nextEpoch\n    )";

// Releases the gate on every way out of an admitted delivery.
class AdmittedPageCall {
 public:
  AdmittedPageCall(Gate& gate, Gate::RequestKind kind) : gate_(gate), kind_(kind) {}
  AdmittedPageCall(const AdmittedPageCall&) = delete;
  AdmittedPageCall& operator=(const AdmittedPageCall&) = delete;
  ~AdmittedPageCall() {
    if (kind_ == Gate::RequestKind::transfer) {
      gate_.finishTransfer();
    } else {
      gate_.finishExclusive();
    }
  }

 private:
  Gate& gate_;
  Gate::RequestKind kind_;
};

// The page calls' arguments and the messages, built outside the coroutines (g++ 12 mishandles braced
// member lists inside them).
VadedJSONObject frameArguments(const ConversationDocumentGeneration& generation, const ConversationTransferEpoch& epoch,
                               const std::string& transferID, std::int64_t index, std::int64_t count,
                               std::string base64) {
  VadedJSONObject frame{
      {"generation", generation.text()}, {"transferEpoch", epoch.text()}, {"transferID", transferID},
      {"index", index},                  {"count", count},                {"base64", std::move(base64)},
  };
  return VadedJSONObject{{"frame", std::move(frame)}};
}

VadedJSONObject receiveJSONArguments(const ConversationDocumentGeneration& generation,
                                     const ConversationTransferEpoch& epoch, std::string json) {
  return VadedJSONObject{{"generation", generation.text()}, {"transferEpoch", epoch.text()}, {"json", std::move(json)}};
}

VadedJSONObject resetTransfersArguments(const ConversationDocumentGeneration& generation,
                                        const ConversationTransferEpoch& currentEpoch,
                                        const ConversationTransferEpoch& nextEpoch) {
  return VadedJSONObject{
      {"generation", generation.text()}, {"currentEpoch", currentEpoch.text()}, {"nextEpoch", nextEpoch.text()}};
}

VadedJSONValue nativeReadyMessage(bool hasThread, bool resetPendingCommands, bool runtimeConnectionReplaced) {
  return VadedJSONObject{{"type", "nativeReady"},
                         {"scope", hasThread ? "thread" : "unbound"},
                         {"resetPendingCommands", resetPendingCommands},
                         {"runtimeConnectionReplaced", runtimeConnectionReplaced}};
}

VadedJSONValue commandResultMessage(std::string requestID, VadedJSONValue result) {
  return VadedJSONObject{{"type", "commandResult"}, {"requestID", std::move(requestID)}, {"result", std::move(result)}};
}

VadedJSONValue failureMessage(const ConversationWebItemFailure& failure, const std::optional<std::string>& requestID) {
  VadedJSONObject message{{"type", "failure"}, {"code", failure.code()}, {"evidence", failure.plainText()}};
  if (requestID) message.emplace("requestID", *requestID);
  return message;
}

boost::asio::awaitable<bool> taskCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

bool isCurrent(const ConversationPageDeliveryHost& host, const ConversationDocumentGeneration& generation,
               const ConversationTransferEpoch& epoch) {
  return host.generation() == generation && host.transferEpoch() == epoch;
}

ReportableError pageCallError(const ConversationPageScriptFailure& failure) {
  const std::string text =
      foundation::FailureText("javaScriptError").integer("code", failure.code).text("message", failure.message).plain();
  return reportableErrorFromTextForms(text, foundation::qualifiedText("ConversationPageScriptFailure", text),
                                      failure.code);
}

// A failed page call is recorded only while the delivery still concerns the page as it is.
boost::asio::awaitable<void> recordFailedPageCall(ConversationPageDeliveryHost& host,
                                                  const ConversationDocumentGeneration& generation,
                                                  const ConversationTransferEpoch& epoch,
                                                  const ConversationPageScriptFailure& failure) {
  const bool cancelled = co_await taskCancelled();
  if (cancelled || !isCurrent(host, generation, epoch)) co_return;
  recordNonFatalError(pageCallError(failure), kConversationJavaScriptDeliveryErrorName);
  host.setLastFailure(ConversationWebItemFailure::javaScriptDeliveryFailed(failure.code));
}

boost::asio::awaitable<bool> deliverFrames(ConversationPageDeliveryHost& host, std::vector<std::string> frames,
                                           std::shared_ptr<ConversationPageScripting> page,
                                           ConversationDocumentGeneration generation, ConversationTransferEpoch epoch) {
  const std::string transferID = foundation::Uuid::random().text();
  const auto count = static_cast<std::int64_t>(frames.size());
  for (std::int64_t index = 0; index < count; ++index) {
    const bool cancelled = co_await taskCancelled();
    if (cancelled || !isCurrent(host, generation, epoch)) co_return false;
    auto arguments = frameArguments(generation, epoch, transferID, index, count,
                                    std::move(frames[static_cast<std::size_t>(index)]));
    const auto answer = co_await page->callAsyncFunction(std::string(kReceiveFrameCall), std::move(arguments));
    if (!answer) {
      co_await recordFailedPageCall(host, generation, epoch, answer.error());
      co_return false;
    }
    if (!*answer || !isCurrent(host, generation, epoch)) co_return false;
  }
  co_return true;
}

boost::asio::awaitable<bool> deliverAdmittedJSON(ConversationPageDeliveryHost& host, VadedJSONValue json,
                                                 ConversationDocumentGeneration generation) {
  if (host.generation() != generation) co_return false;
  auto page = host.pageScripting();
  const auto epoch = host.transferEpoch();
  const bool cancelledBeforeEncoding = co_await taskCancelled();
  if (cancelledBeforeEncoding || !page || !epoch) co_return false;

  auto encoding = host.encodingExecutor().run([json = std::move(json)] { return ConversationPagePayload::encode(json); });
  auto payload = co_await std::move(encoding);
  if (!payload) {
    const bool cancelled = co_await taskCancelled();
    if (!cancelled && isCurrent(host, generation, *epoch)) {
      const std::string text = foundation::FailureText("nonFiniteNumber").plain();
      recordNonFatalError(reportableErrorFromTextForms(text, foundation::qualifiedText("JSONEncodingError", text), 0),
                          kConversationJavaScriptDeliveryErrorName);
      host.setLastFailure(ConversationWebItemFailure::invalidBridgeMessage());
    }
    co_return false;
  }
  const bool cancelledWhileEncoding = co_await taskCancelled();
  if (cancelledWhileEncoding || !isCurrent(host, generation, *epoch)) co_return false;

  auto* framed = std::get_if<ConversationPagePayload::Framed>(&payload->value);
  if (framed) {
    co_return co_await deliverFrames(host, std::move(framed->base64Frames), std::move(page), generation, *epoch);
  }
  auto& whole = std::get<ConversationPagePayload::Whole>(payload->value);
  auto arguments = receiveJSONArguments(generation, *epoch, std::move(whole.json));
  const auto answer = co_await page->callAsyncFunction(std::string(kReceiveJSONCall), std::move(arguments));
  if (!answer) {
    co_await recordFailedPageCall(host, generation, *epoch, answer.error());
    co_return false;
  }
  co_return *answer && host.generation() == generation && host.transferEpoch() == epoch;
}

boost::asio::awaitable<bool> resetAdmittedPageTransfers(ConversationPageDeliveryHost& host,
                                                        ConversationDocumentGeneration generation) {
  if (host.generation() != generation) co_return false;
  const auto oldEpoch = host.transferEpoch();
  auto page = host.pageScripting();
  const bool cancelled = co_await taskCancelled();
  if (cancelled || !oldEpoch || !page) co_return false;
  const auto newEpoch = ConversationTransferEpoch::random();
  auto arguments = resetTransfersArguments(generation, *oldEpoch, newEpoch);
  const auto answer = co_await page->callAsyncFunction(std::string(kResetTransfersCall), std::move(arguments));
  if (!answer) {
    co_await recordFailedPageCall(host, generation, *oldEpoch, answer.error());
    co_return false;
  }
  if (!*answer || !isCurrent(host, generation, *oldEpoch)) co_return false;
  host.setTransferEpoch(newEpoch);
  co_return true;
}

bool isCancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

}  // namespace

boost::asio::awaitable<bool> deliverJSON(ConversationPageDeliveryHostPointer host, VadedJSONValue json,
                                         ConversationDocumentGeneration generation) {
  auto& gate = host->javaScriptDeliveryGate();
  // A task cancelled before it asked for a slot ends here; one cancelled later still waits its turn.
  try {
    co_await gate.enqueue(Gate::RequestKind::transfer);
  } catch (const boost::system::system_error& error) {
    if (!isCancellation(error)) throw;
    co_return false;
  }
  AdmittedPageCall admitted(gate, Gate::RequestKind::transfer);
  try {
    co_return co_await deliverAdmittedJSON(*host, std::move(json), generation);
  } catch (const boost::system::system_error& error) {
    if (!isCancellation(error)) throw;
    co_return false;
  }
}

boost::asio::awaitable<bool> resetPageTransfers(ConversationPageDeliveryHostPointer host,
                                                ConversationDocumentGeneration generation) {
  auto& gate = host->javaScriptDeliveryGate();
  try {
    co_await gate.enqueue(Gate::RequestKind::exclusive);
  } catch (const boost::system::system_error& error) {
    if (!isCancellation(error)) throw;
    co_return false;
  }
  AdmittedPageCall admitted(gate, Gate::RequestKind::exclusive);
  try {
    co_return co_await resetAdmittedPageTransfers(*host, generation);
  } catch (const boost::system::system_error& error) {
    if (!isCancellation(error)) throw;
    co_return false;
  }
}

boost::asio::awaitable<bool> deliverNativeReset(ConversationPageDeliveryHostPointer host,
                                                ConversationDocumentGeneration generation, bool resetPendingCommands,
                                                bool runtimeConnectionReplaced) {
  if (resetPendingCommands) {
    const bool reset = co_await resetPageTransfers(host, generation);
    if (!reset) co_return false;
  }
  auto message = nativeReadyMessage(host->threadID().has_value(), resetPendingCommands, runtimeConnectionReplaced);
  co_return co_await deliverJSON(std::move(host), std::move(message), generation);
}

boost::asio::awaitable<bool> deliverCommandResult(ConversationPageDeliveryHostPointer host, VadedJSONValue result,
                                                  std::string requestID, ConversationDocumentGeneration generation) {
  if (const auto telemetry = busInterfaceOf<AgentRuntimeBusTurnTelemetryAttribution>(host->runtime().bus())) {
    result = telemetry->attachTurnTelemetryAttribution(std::move(result), 0);
  }
  auto message = commandResultMessage(std::move(requestID), std::move(result));
  const bool delivered = co_await deliverJSON(host, std::move(message), generation);
  if (!delivered) co_await closeDeliveryChannel(host, generation);
  co_return delivered;
}

boost::asio::awaitable<void> sendFailure(ConversationPageDeliveryHostPointer host, ConversationWebItemFailure failure,
                                         std::optional<std::string> requestID,
                                         ConversationDocumentGeneration generation) {
  reportConversationOperationFailure(failure, "sendFailure(_:requestID:generation:)");
  auto message = failureMessage(failure, requestID);
  const bool delivered = co_await deliverJSON(host, std::move(message), generation);
  if (!delivered && requestID) co_await closeDeliveryChannel(host, generation);
}

boost::asio::awaitable<void> closeDeliveryChannel(ConversationPageDeliveryHostPointer host,
                                                  ConversationDocumentGeneration generation) {
  if (host->generation() != generation) co_return;
  auto channel = host->deliveryChannel();
  ConversationBusReference bus = host->runtime().bus();
  if (!channel || bus.expired()) co_return;
  host->setDeliveryChannel(nullptr);
  co_await closeDeliveryChannelOnBus(std::move(bus), std::move(channel), std::nullopt);
}

}  // namespace wayfern

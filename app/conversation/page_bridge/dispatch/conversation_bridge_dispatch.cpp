#include "app/conversation/page_bridge/dispatch/conversation_bridge_dispatch.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <array>
#include <string_view>
#include <utility>

#include "app/conversation/page_bridge/bridge/conversation_bridge_message_decoder.hpp"
#include "app/conversation/page_bridge/delivery/conversation_bus_calls.hpp"
#include "app/conversation/page_bridge/delivery/conversation_delivery_loop.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_deliveries.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using HostPointer = ConversationBridgeDispatchHostPointer;
using Failure = ConversationWebItemFailure;

std::optional<ConversationDocumentGeneration> bodyGeneration(const VadedJSONValue& body) {
  const auto* text = body.findString("generation");
  if (!text) return std::nullopt;
  const auto uuid = foundation::Uuid::parse(*text);
  if (!uuid) return std::nullopt;
  return ConversationDocumentGeneration{*uuid};
}

std::optional<std::string> bodyRequestID(const VadedJSONValue& body) {
  const auto* text = body.findString("requestID");
  if (!text || text->empty() || foundation::text::graphemeCount(*text) > kConversationBridgeRequestIDMaximumCharacters) {
    return std::nullopt;
  }
  return *text;
}

bool isCurrentDocument(const ConversationBridgeDispatchHost& host, const VadedJSONValue& body) {
  const auto generation = bodyGeneration(body);
  return generation && host.generation() == generation;
}

void handleDocumentReady(const HostPointer& host, const VadedJSONValue& body) {
  if (!isCurrentDocument(*host, body)) {
    host->setLastFailure(Failure::documentNotCurrent());
    return;
  }
  const auto generation = *host->generation();
  const auto* recover = body.find("recoverDelivery");
  if (recover && recover->ifBool() && *recover->ifBool()) {
    auto channel = host->deliveryChannel();
    ConversationBusReference bus = host->runtime().bus();
    if (channel && !bus.expired()) {
      // The loop re-opens with a full reset once its channel ends with overflow.
      foundation::spawnTask(host->mainExecutor(),
                            closeDeliveryChannelOnBus(std::move(bus), std::move(channel),
                                                      AgentRuntimeDeliveryChannelFailure::overflow()), "delivery channel close on overflow");
    } else if (!channel && !host->deliveryTask()) {
      // A reply the page refused closed the channel and ended the loop: nothing would deliver again.
      scheduleDelivery(host, generation, true);
    }
    return;
  }
  if (host->deliveryChannel() || host->deliveryTask()) return;
  const bool wasLoading = host->finishDocumentLoading();
  scheduleDelivery(host, generation, !wasLoading);
}

void handleNewTaskPresentationPrepared(const HostPointer& host, const VadedJSONValue& body) {
  if (!isCurrentDocument(*host, body)) {
    host->setLastFailure(Failure::documentNotCurrent());
    return;
  }
  host->newTaskPresentationPrepared();
}

void handleNewTaskReplacementReady(const HostPointer& host, const VadedJSONValue& body) {
  if (!isCurrentDocument(*host, body)) {
    host->setLastFailure(Failure::documentNotCurrent());
    return;
  }
  if (!host->threadID() && host->deliveryChannel()) {
    host->completeNewTaskReplacementReadiness();
  } else {
    host->setLastFailure(Failure::documentNotReady());
  }
}

void handleAttachmentPasteCancel(const HostPointer& host, const VadedJSONValue& body) {
  const auto requestID = bodyRequestID(body);
  if (!isCurrentDocument(*host, body) || !requestID) {
    host->setLastFailure(Failure::invalidBridgeMessage());
    return;
  }
  host->bridgeRequests().cancelByPage(*requestID);
}

void handleInformationBlockPreview(const HostPointer& host, const VadedJSONValue& body) {
  auto preview = readInformationBlockPreview(body, host->generation(),
                                             [&host](const std::string& url) { return host->readAttachmentImage(url); });
  if (!preview) {
    host->setLastFailure(Failure::invalidBridgeMessage());
    return;
  }
  host->presentInformationBlockPreview(std::move(*preview));
}

void handleProductTelemetryMessage(const HostPointer& host, const VadedJSONValue& body) {
  if (handleProductTelemetry(body, host->productTelemetryContext()) == ConversationProductTelemetryResult::rejected) {
    host->setLastFailure(Failure::invalidBridgeMessage());
  }
}

boost::asio::awaitable<void> runCommand(std::weak_ptr<ConversationBridgeDispatchHost> reference,
                                        ConversationBridgeCommand command) {
  // A task may start inside its own creation (dispatch on the main thread runs at once): yield once, so
  // the admission registers the command before any of it runs.
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
  auto host = reference.lock();
  if (!host) co_return;
  const ConversationBridgeRequestKey key{command.generation, command.requestID};
  try {
    co_await host->executeBridgeCommand(std::move(command));
  } catch (const boost::system::system_error& error) {
    // A cancelled command (the page cancelled a paste) still completes its bookkeeping.
    if (error.code() != boost::asio::error::operation_aborted) throw;
  }
  host->bridgeRequests().complete(key);
}

// Holds the item weakly until the reply starts.
boost::asio::awaitable<void> replyWithFailure(std::weak_ptr<ConversationBridgeDispatchHost> reference,
                                              ConversationWebItemFailure failure, std::optional<std::string> requestID,
                                              ConversationDocumentGeneration generation) {
  auto current = reference.lock();
  if (!current) co_return;
  co_await sendFailure(std::move(current), std::move(failure), std::move(requestID), generation);
}

void handleCommand(const HostPointer& host, const VadedJSONValue& body) {
  auto command = ConversationBridgeMessageDecoder{}.decode(body);
  if (!command) {
    reportBridgeFailure(host, std::move(command.error()), bodyRequestID(body), bodyGeneration(body));
    return;
  }
  auto requestID = command->requestID;
  const auto generation = command->generation;
  if (auto admitted = admitBridgeCommand(host, std::move(*command)); !admitted) {
    reportBridgeFailure(host, std::move(admitted.error()), std::move(requestID), generation);
  }
}

}  // namespace

void handleBridgeMessage(const HostPointer& host, const VadedJSONValue& body) {
  const auto* object = body.ifObject();
  const auto* kind = body.findString("kind");
  if (!object || object->empty() || !kind) {
    reportBridgeFailure(host, Failure::invalidBridgeMessage(), bodyRequestID(body), bodyGeneration(body));
    return;
  }
  if (*kind == "documentReady") return handleDocumentReady(host, body);
  if (*kind == "newTaskPresentationPrepared") return handleNewTaskPresentationPrepared(host, body);
  if (*kind == "newTaskReplacementReady") return handleNewTaskReplacementReady(host, body);
  if (*kind == "linkContextMenu") return host->handleLinkContextMenu(body);
  if (*kind == "informationBlockPreview") return handleInformationBlockPreview(host, body);
  if (*kind == "attachmentPasteCancel") return handleAttachmentPasteCancel(host, body);
  if (*kind == "accountPricingOpen") return host->handleAccountPricingOpen(body);
  if (*kind == "productTelemetry") return handleProductTelemetryMessage(host, body);
  handleCommand(host, body);
}

void reportBridgeFailure(const HostPointer& host, ConversationWebItemFailure failure,
                         std::optional<std::string> requestID, std::optional<ConversationDocumentGeneration> generation) {
  host->setLastFailure(failure);
  if (!generation) return;
  foundation::spawnTask(host->mainExecutor(),
                        replyWithFailure(host, std::move(failure), std::move(requestID), *generation), "page failure reply");
}

std::expected<void, ConversationWebItemFailure> admitBridgeCommand(const HostPointer& host,
                                                                   ConversationBridgeCommand command) {
  if (host->generation() != command.generation) return std::unexpected(Failure::documentNotCurrent());
  if (!host->deliveryChannel() && !isAdmittedBeforeReady(command.kind)) {
    return std::unexpected(Failure::documentNotReady());
  }
  auto& requests = host->bridgeRequests();
  if (requests.isRunning(command.requestID) || requests.hasCompleted({command.generation, command.requestID})) {
    return std::unexpected(Failure::duplicateBridgeRequestID(command.requestID));
  }
  if (isConversationMutation(command.kind)) {
    if (requests.activeConversationMutationRequestID() || host->conversationReplacementInProgress()) {
      return std::unexpected(Failure::conversationMutationInFlight());
    }
    requests.setActiveConversationMutationRequestID(command.requestID);
  }
  auto requestID = command.requestID;
  const bool cancellable = isCancellableByPage(command.kind);
  foundation::OwnedTask<void> task(host->mainExecutor(), runCommand(host, std::move(command)));
  requests.addRunning(std::move(requestID), std::move(task), cancellable);
  return {};
}

}  // namespace wayfern

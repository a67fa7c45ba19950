#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <utility>
#include <variant>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "app/conversation/page_bridge/delivery/conversation_bus_calls.hpp"
#include "app/conversation/page_bridge/delivery/conversation_delivery_loop.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_deliveries.hpp"
#include "app/conversation/page_bridge/delivery/webkit/webkit_conversation_page_scripting.hpp"
#include "app/conversation/page_bridge/dispatch/conversation_bridge_dispatch.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using BridgeFailure = ConversationWebItemFailure;

// The page's state of a model catalog that was not composed for this item.
VadedJSONValue unavailableCatalogProductState() {
  return VadedJSONObject{{"type", "productState"}, {"status", "unavailable"}, {"failure", "corvaneModelCatalogUnavailable"}};
}

boost::asio::awaitable<void> deliverThenComplete(std::shared_ptr<ConversationPageDeliveryHost> host, VadedJSONValue message,
                                                 ConversationDocumentGeneration generation,
                                                 std::function<void(bool)> completion) {
  const bool delivered = co_await deliverJSON(std::move(host), std::move(message), generation);
  completion(delivered);
}

}  // namespace

std::shared_ptr<ConversationWebItemBridge> ConversationWebItemBridge::attach(Dependencies dependencies) {
  if (!dependencies.item || !dependencies.clock || !dependencies.encodingExecutor || !dependencies.defaults) {
    foundation::contractViolation("ConversationWebItemBridge needs its item, clock, encoding executor and defaults");
  }
  auto bridge = std::shared_ptr<ConversationWebItemBridge>(new ConversationWebItemBridge(std::move(dependencies)));
  bridge->install();
  return bridge;
}

ConversationWebItemBridge::ConversationWebItemBridge(Dependencies dependencies)
    : runtime_(dependencies.runtime), dependencies_(std::move(dependencies)) {
  // Only the weak hold stays: the composition owns the bus.
  dependencies_.runtime = AgentRuntimeService();
}

void ConversationWebItemBridge::install() {
  auto& item = *dependencies_.item;
  const std::weak_ptr<ConversationWebItemBridge> weak = weak_from_this();
  item.setBridgeMessageHandler([weak](const foundation::Json& body) {
    if (auto bridge = weak.lock()) handleBridgeMessage(bridge, body);
  });
  item.addDocumentTeardownObserver([weak](const ConversationDocumentGeneration&) {
    if (auto bridge = weak.lock()) bridge->endDocument();
  });
  item.setJSONDeliverer([weak](foundation::Json message, ConversationDocumentGeneration generation,
                               std::function<void(bool)> completion) {
    auto bridge = weak.lock();
    if (!bridge) {
      completion(false);
      return;
    }
    bridge->deliverForItem(std::move(message), generation, std::move(completion));
  });
}

void ConversationWebItemBridge::deliverForItem(VadedJSONValue message, ConversationDocumentGeneration generation,
                                               std::function<void(bool)> completion) {
  foundation::spawnTask(mainExecutor(),
                        deliverThenComplete(shared_from_this(), std::move(message), generation, std::move(completion)), "page message delivery");
}

// The item's generation and epoch are already cleared: the tasks see the document gone.
void ConversationWebItemBridge::endDocument() {
  deliveryTask_.reset();
  if (observations_) observations_->cancel();
  requests_.clear();
  newTaskPresentationPreparedHandler_ = nullptr;
  if (auto channel = std::exchange(deliveryChannel_, nullptr)) {
    spawnDeliveryChannelClose(runtime().bus(), std::move(channel), mainExecutor());
  }
}

boost::asio::awaitable<bool> ConversationWebItemBridge::deliverJSON(VadedJSONValue json,
                                                                    ConversationDocumentGeneration generation) {
  std::shared_ptr<ConversationPageDeliveryHost> self = shared_from_this();
  co_return co_await wayfern::deliverJSON(std::move(self), std::move(json), generation);
}

boost::asio::awaitable<bool> ConversationWebItemBridge::deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                                             ConversationDocumentGeneration generation) {
  std::shared_ptr<ConversationPageDeliveryHost> self = shared_from_this();
  co_return co_await wayfern::deliverCommandResult(std::move(self), std::move(result), std::move(requestID), generation);
}

boost::asio::awaitable<void> ConversationWebItemBridge::sendFailure(ConversationWebItemFailure failure,
                                                                    std::optional<std::string> requestID,
                                                                    ConversationDocumentGeneration generation) {
  std::shared_ptr<ConversationPageDeliveryHost> self = shared_from_this();
  co_await wayfern::sendFailure(std::move(self), std::move(failure), std::move(requestID), generation);
}

boost::asio::awaitable<void> ConversationWebItemBridge::closeDeliveryChannel(ConversationDocumentGeneration generation) {
  std::shared_ptr<ConversationPageDeliveryHost> self = shared_from_this();
  co_await wayfern::closeDeliveryChannel(std::move(self), generation);
}

void ConversationWebItemBridge::retryDelivery() { wayfern::retryDelivery(shared_from_this()); }

void ConversationWebItemBridge::scheduleDelivery() {
  if (const auto current = generation()) wayfern::scheduleDelivery(shared_from_this(), *current, false);
}

void ConversationWebItemBridge::beginScopeDelivery(std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                   ConversationDocumentGeneration generation) {
  deliveryChannel_ = channel;
  std::weak_ptr<ConversationDeliveryLoopHost> self = shared_from_this();
  deliveryTask_.emplace(mainExecutor(), beginDelivery(std::move(self), std::move(channel), runtime().bus(), generation));
}

std::optional<ConversationDocumentGeneration> ConversationWebItemBridge::generation() const {
  return dependencies_.item->generation();
}

std::optional<ConversationTransferEpoch> ConversationWebItemBridge::transferEpoch() const {
  return dependencies_.item->transferEpoch();
}

void ConversationWebItemBridge::setTransferEpoch(ConversationTransferEpoch epoch) {
  dependencies_.item->setTransferEpoch(epoch);
}

std::shared_ptr<ConversationPageScripting> ConversationWebItemBridge::pageScripting() const {
  WebKitWebView* view = dependencies_.item->webView();
  if (view == nullptr) return nullptr;
  return std::make_shared<WebKitConversationPageScripting>(view, *dependencies_.clock);
}

std::optional<ThreadID> ConversationWebItemBridge::threadID() const {
  const auto& text = dependencies_.item->threadID();
  if (!text) return std::nullopt;
  auto thread = ThreadID::initValidatingAppServerValue(*text);
  // Every thread an item shows came from the runtime as a valid identifier.
  if (!thread) foundation::contractViolation("the conversation web item holds an invalid thread identifier");
  return std::move(*thread);
}

void ConversationWebItemBridge::setLastFailure(ConversationWebItemFailure failure) {
  dependencies_.item->setLastFailure(std::move(failure));
}

void ConversationWebItemBridge::setDeliveryChannel(std::shared_ptr<AgentRuntimeDeliveryChannel> channel) {
  deliveryChannel_ = std::move(channel);
}

boost::asio::any_io_executor ConversationWebItemBridge::mainExecutor() const { return GLibMainContextExecutor{}; }

bool ConversationWebItemBridge::deliveryNeedsRetry() const { return dependencies_.item->deliveryNeedsRetry(); }

void ConversationWebItemBridge::setDeliveryNeedsRetry(bool needsRetry) {
  dependencies_.item->setDeliveryNeedsRetry(needsRetry);
}

boost::asio::awaitable<void> ConversationWebItemBridge::cancelNativeObservationTasks() {
  if (auto observations = observations_) co_await observations->cancelAndWait();
}

boost::asio::awaitable<bool> ConversationWebItemBridge::deliverModelCatalogState(ConversationDocumentGeneration generation) {
  if (auto observations = observations_) co_return co_await observations->deliverModelCatalogState(generation);
  co_return co_await deliverJSON(unavailableCatalogProductState(), generation);
}

void ConversationWebItemBridge::startNativeObservations(ConversationDocumentGeneration generation) {
  if (observations_) observations_->start(generation);
}

void ConversationWebItemBridge::takeInDeliveries(const std::vector<AgentRuntimeDelivery>& deliveries) {
  if (deliveryAuthorizer_) deliveryAuthorizer_(deliveries);
  const auto& thread = dependencies_.item->threadID();
  if (!threadArchivedHandler_ || !thread) return;
  for (const auto& delivery : deliveries) {
    const auto* notice = std::get_if<AgentRuntimeDelivery::Notification>(&delivery.payload());
    if (notice == nullptr || notice->method != "thread/archived" || !notice->params) continue;
    if (const auto* archived = notice->params->findString("threadId"); archived != nullptr && *archived == *thread) {
      // After the batch: leaving the thread may end this document while its delivery runs.
      boost::asio::post(mainExecutor(), threadArchivedHandler_);
      return;
    }
  }
}

bool ConversationWebItemBridge::finishDocumentLoading() {
  auto& item = *dependencies_.item;
  item.revealDocument();
  const bool wasLoading = item.isDocumentLoading();
  item.setDocumentLoading(false);
  logTelemetryScreenView(CorvaneTalvoTelemetryScreen::conversation, CorvaneTalvoTelemetrySurface::conversation);
  return wasLoading;
}

void ConversationWebItemBridge::newTaskPresentationPrepared() {
  if (auto handler = std::exchange(newTaskPresentationPreparedHandler_, nullptr)) handler(dependencies_.item->webItemID());
}

void ConversationWebItemBridge::completeNewTaskReplacementReadiness() {
  dependencies_.item->completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome::succeeded());
}

boost::asio::awaitable<void> ConversationWebItemBridge::executeBridgeCommand(ConversationBridgeCommand command) {
  if (auto executor = commandExecutor_) {
    co_await executor(std::move(command));
    co_return;
  }
  if (generation() != command.generation) co_return;
  // No command executor was composed for this item: the commands' services are missing.
  // The copy of the service ends before the wait: the bridge holds the bus only weakly.
  auto failure = [&] {
    const auto service = runtime();
    const auto* compositionFailure = service.failure();
    return BridgeFailure::runtimeUnavailable(
        compositionFailure ? *compositionFailure : AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
  }();
  co_await sendFailure(std::move(failure), command.requestID, command.generation);
}

// Read as the current view's attachment-image scheme would serve it: only authorised images.
std::optional<ConversationAttachmentImage> ConversationWebItemBridge::readAttachmentImage(const std::string& url) {
  const auto& fileAccess = dependencies_.item->fileAccess();
  if (!fileAccess) return std::nullopt;
  auto image = fileAccess->attachmentImageAccess.loadImage(url);
  if (!image) return std::nullopt;
  return ConversationAttachmentImage{std::move(image->mimeType), std::move(image->bytes)};
}

void ConversationWebItemBridge::presentInformationBlockPreview(ConversationInformationBlockPreview preview) {
  if (previewPresenter_) previewPresenter_(std::move(preview));
}

ConversationProductTelemetryContext ConversationWebItemBridge::productTelemetryContext() {
  return {generation(), threadID(), dependencies_.submissionSourceProperties,
          [](std::string_view) { return TelemetryTextParameters{}; }, dependencies_.defaults};
}

void ConversationWebItemBridge::handleLinkContextMenu(const VadedJSONValue& body) {
  dependencies_.item->handleLinkContextMenuMessage(body);
}

void ConversationWebItemBridge::handleAccountPricingOpen(const VadedJSONValue& body) {
  if (accountPricingOpenHandler_) accountPricingOpenHandler_(body);
}

}  // namespace wayfern

#pragma once
// ConversationWebItemBridge: joins one conversation web item to the bridge. It receives the item's
// script messages and hands them to the dispatch, runs the item's delivery loop and deliveries over
// the agent runtime bus, installs the item's JSON deliverer and clears its per-document state (the
// running commands, the delivery task, the delivery channel, which it closes with the bus) when the
// item reports a document's end. Its tasks run on the GLib main context, the item's thread; every
// member is called there. The main context outlives the bus's io_context: the bridge and its tasks hold
// the bus only weakly and call it on its own executor, so that the composition, the bus's owner, drops
// the last reference.
//
// Bridge commands are carried out by the executor the owner installs; it answers the page through
// `deliverCommandResult` or `sendFailure`, at most once per command. Without one, every admitted
// command is answered with `runtimeUnavailable`.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/page_bridge/dispatch/conversation_bridge_dispatch_host.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_page_observations.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"

namespace wayfern {

class ConversationWebItem;

class ConversationWebItemBridge final : public ConversationBridgeDispatchHost,
                                        public std::enable_shared_from_this<ConversationWebItemBridge> {
 public:
  struct Dependencies {
    std::shared_ptr<ConversationWebItem> item;
    AgentRuntimeService runtime;  // held weakly: the composition owns the bus
    foundation::Clock* clock = nullptr;                        // retry delays and page call time-outs; required
    foundation::BlockingExecutor* encodingExecutor = nullptr;  // encodes payloads; required
    platform::UserDefaults* defaults = nullptr;                // product telemetry's records; required
    TelemetryTextParameters submissionSourceProperties;        // what product telemetry adds about the source
  };

  using CommandExecutor = std::function<boost::asio::awaitable<void>(ConversationBridgeCommand)>;
  using DeliveryAuthorizer = std::function<void(const std::vector<AgentRuntimeDelivery>&)>;
  using ThreadResponseAuthorizer = std::function<void(const VadedJSONValue&, ConversationBridgeCommandKind)>;
  using PreviewPresenter = std::function<void(ConversationInformationBlockPreview)>;
  using MessageHandler = std::function<void(const VadedJSONValue&)>;

  // Installs the bridge's handlers on the item; the item holds the bridge weakly, the caller owns it.
  static std::shared_ptr<ConversationWebItemBridge> attach(Dependencies dependencies);
  ConversationWebItemBridge(const ConversationWebItemBridge&) = delete;
  ConversationWebItemBridge& operator=(const ConversationWebItemBridge&) = delete;

  const std::shared_ptr<ConversationWebItem>& item() const { return dependencies_.item; }

  // What the owner installs.
  void setCommandExecutor(CommandExecutor executor) { commandExecutor_ = std::move(executor); }
  void setObservations(std::shared_ptr<ConversationPageObservations> observations) {
    observations_ = std::move(observations);
  }
  void setDeliveryAuthorizer(DeliveryAuthorizer authorizer) { deliveryAuthorizer_ = std::move(authorizer); }
  // Called on the main context, after the batch that says so, when the runtime archived the item's thread:
  // a view that did not archive it leaves it.
  void setThreadArchivedHandler(std::function<void()> handler) { threadArchivedHandler_ = std::move(handler); }
  // Lets the page show the local files a thread resume, turns list or items list names, before it gets it.
  void setThreadResponseAuthorizer(ThreadResponseAuthorizer authorizer) {
    threadResponseAuthorizer_ = std::move(authorizer);
  }
  void authorizeThreadResponse(const VadedJSONValue& result, ConversationBridgeCommandKind kind) const {
    if (threadResponseAuthorizer_) threadResponseAuthorizer_(result, kind);
  }
  void setInformationBlockPreviewPresenter(PreviewPresenter presenter) { previewPresenter_ = std::move(presenter); }
  void setAccountPricingOpenHandler(MessageHandler handler) { accountPricingOpenHandler_ = std::move(handler); }
  // Called once, with the item's identity, when the page reports its new-task presentation prepared;
  // a document's end removes it.
  void setNewTaskPresentationPreparedHandler(std::function<void(const ConversationWebItemID&)> handler) {
    newTaskPresentationPreparedHandler_ = std::move(handler);
  }
  void setConversationReplacementInProgress(bool inProgress) { conversationReplacementInProgress_ = inProgress; }

  // The answers to the page, for the executor and the observations.
  boost::asio::awaitable<bool> deliverJSON(VadedJSONValue json, ConversationDocumentGeneration generation);
  boost::asio::awaitable<bool> deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                    ConversationDocumentGeneration generation);
  boost::asio::awaitable<void> sendFailure(ConversationWebItemFailure failure, std::optional<std::string> requestID,
                                           ConversationDocumentGeneration generation);
  boost::asio::awaitable<void> closeDeliveryChannel(ConversationDocumentGeneration generation);
  // The user's retry after the delivery loop gave up on the page.
  void retryDelivery();
  // The ordinary delivery task of the current document.
  void scheduleDelivery();
  // A first message's scope transition: `channel` (opened for the new thread) becomes the delivery
  // channel and a delivery task for `generation` consumes it.
  void beginScopeDelivery(std::shared_ptr<AgentRuntimeDeliveryChannel> channel, ConversationDocumentGeneration generation);

  // ConversationPageDeliveryHost
  std::optional<ConversationDocumentGeneration> generation() const override;
  std::optional<ConversationTransferEpoch> transferEpoch() const override;
  void setTransferEpoch(ConversationTransferEpoch epoch) override;
  std::shared_ptr<ConversationPageScripting> pageScripting() const override;
  std::optional<ThreadID> threadID() const override;
  void setLastFailure(ConversationWebItemFailure failure) override;
  ConversationJavaScriptDeliveryGate& javaScriptDeliveryGate() override { return gate_; }
  foundation::BlockingExecutor& encodingExecutor() override { return *dependencies_.encodingExecutor; }
  AgentRuntimeService runtime() const override { return runtime_.lock(); }
  std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const override { return deliveryChannel_; }
  void setDeliveryChannel(std::shared_ptr<AgentRuntimeDeliveryChannel> channel) override;

  // ConversationDeliveryLoopHost
  boost::asio::any_io_executor mainExecutor() const override;
  foundation::Clock& clock() override { return *dependencies_.clock; }
  bool deliveryNeedsRetry() const override;
  void setDeliveryNeedsRetry(bool needsRetry) override;
  std::optional<foundation::OwnedTask<void>>& deliveryTask() override { return deliveryTask_; }
  boost::asio::awaitable<void> cancelNativeObservationTasks() override;
  boost::asio::awaitable<bool> deliverModelCatalogState(ConversationDocumentGeneration generation) override;
  void startNativeObservations(ConversationDocumentGeneration generation) override;
  void takeInDeliveries(const std::vector<AgentRuntimeDelivery>& deliveries) override;

  // ConversationBridgeDispatchHost
  ConversationBridgeRequestBook& bridgeRequests() override { return requests_; }
  bool conversationReplacementInProgress() const override { return conversationReplacementInProgress_; }
  bool finishDocumentLoading() override;
  void newTaskPresentationPrepared() override;
  void completeNewTaskReplacementReadiness() override;
  boost::asio::awaitable<void> executeBridgeCommand(ConversationBridgeCommand command) override;
  std::optional<ConversationAttachmentImage> readAttachmentImage(const std::string& url) override;
  void presentInformationBlockPreview(ConversationInformationBlockPreview preview) override;
  ConversationProductTelemetryContext productTelemetryContext() override;
  void handleLinkContextMenu(const VadedJSONValue& body) override;
  void handleAccountPricingOpen(const VadedJSONValue& body) override;

 private:
  explicit ConversationWebItemBridge(Dependencies dependencies);
  void install();
  void endDocument();
  void deliverForItem(VadedJSONValue message, ConversationDocumentGeneration generation,
                      std::function<void(bool)> completion);

  AgentRuntimeServiceReference runtime_;
  Dependencies dependencies_;
  ConversationJavaScriptDeliveryGate gate_;
  ConversationBridgeRequestBook requests_;
  std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel_;
  std::optional<foundation::OwnedTask<void>> deliveryTask_;
  bool conversationReplacementInProgress_ = false;

  CommandExecutor commandExecutor_;
  std::shared_ptr<ConversationPageObservations> observations_;
  DeliveryAuthorizer deliveryAuthorizer_;
  std::function<void()> threadArchivedHandler_;
  ThreadResponseAuthorizer threadResponseAuthorizer_;
  PreviewPresenter previewPresenter_;
  MessageHandler accountPricingOpenHandler_;
  std::function<void(const ConversationWebItemID&)> newTaskPresentationPreparedHandler_;
};

}  // namespace wayfern

#include "app/shell/composition/conversation_item_attachment_commands.hpp"

#include <gtk/gtk.h>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/conversation/attachments/authorization/conversation_web_item_attachment_authorization.hpp"
#include "app/conversation/attachments/paste/conversation_attachment_command_host.hpp"
#include "app/conversation/attachments/paste/conversation_attachment_paste_command.hpp"
#include "app/conversation/attachments/pasted_text/conversation_pasted_text_command.hpp"
#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "app/conversation/desktop_services/paste/conversation_view_drop_target.hpp"
#include "app/conversation/desktop_services/paste/macos_conversation_attachment_pasteboard.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_resolution.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

class ItemAttachmentCommandHost final : public ConversationAttachmentCommandHost {
 public:
  ItemAttachmentCommandHost(std::shared_ptr<ConversationWebItemAssembly> assembly, std::shared_ptr<ConversationWebItem> item,
                            std::optional<std::filesystem::path> runtimeHome)
      : assembly_(std::move(assembly)), item_(std::move(item)), runtimeHome_(std::move(runtimeHome)) {}

  boost::asio::awaitable<void> deliverCommandResult(const ConversationBridgeCommand& command, foundation::Json result) override {
    (void)co_await assembly_->deliverCommandResult(command.requestID, command.generation, std::move(result));
  }
  boost::asio::awaitable<void> sendFailure(const ConversationBridgeCommand& command, ConversationWebItemFailure failure) override {
    (void)co_await assembly_->sendFailure(command.requestID, command.generation, std::move(failure));
  }
  bool isCurrentGeneration(const ConversationBridgeCommand& command) const override {
    return item_->generation() == command.generation;
  }
  bool isRunning(const ConversationBridgeCommand& command) const override {
    return assembly_->isCommandRegistered(command.requestID);
  }
  std::optional<ConversationWebItemFailure> runtimeUnavailable() const override {
    auto runtime = assembly_->runtime();
    if (runtime) return std::nullopt;
    return ConversationWebItemFailure::runtimeUnavailable(runtime.error());
  }
  bool hasDeliveryChannel() const override { return assembly_->deliveryChannel() != nullptr; }
  boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>> resolveWorkspace(
      foundation::ContinuousClock::time_point deadline) override {
    // The assembly, the bus's interface and the call are named apart from the await: each lives until the
    // call has ended, whatever happens to this host meanwhile.
    const auto assembly = assembly_;
    std::shared_ptr<AgentRuntimeBusCommands> commands =
        busInterfaceOf<AgentRuntimeBusRequests>(assembly->runtime().value_or(nullptr));
    const auto channel = assembly->deliveryChannel();
    if (!channel) co_return std::unexpected(ConversationWebItemFailure::documentNotReady());
    auto resolving = wayfern::resolveWorkspace(*assembly, std::move(commands), channel->id(), deadline);
    co_return co_await std::move(resolving);
  }
  void authorizeSelections(const std::vector<ConversationAttachmentSelection>& selections) override {
    ConversationWebItemAttachmentAuthorization([item = item_] { return item->fileAccess(); }).authorizeSelections(selections);
  }
  void authorizeAttachmentFile(const std::string& path) override {
    if (const auto handlers = item_->fileAccess()) handlers->attachmentFileAccess.authorize({path});
  }
  std::expected<std::filesystem::path, std::string> runtimeHome() const override {
    if (runtimeHome_) return *runtimeHome_;
    return std::unexpected(std::string("the agent runtime has no home: its package or Application Support is unavailable"));
  }

 private:
  std::shared_ptr<ConversationWebItemAssembly> assembly_;
  std::shared_ptr<ConversationWebItem> item_;
  std::optional<std::filesystem::path> runtimeHome_;
};

// What a command needs while it runs; the handlers hold it weakly, through the assembly's lifetime.
struct AttachmentCommands {
  std::unique_ptr<MacOSConversationAttachmentPasteboard> pasteboard;
  foundation::Clock* clock = nullptr;
  foundation::BlockingExecutor* blocking = nullptr;
  std::optional<std::filesystem::path> runtimeHome;
  std::weak_ptr<ConversationWebItem> item;
  std::function<void(boost::asio::awaitable<void>)> startMainTask;
};

boost::asio::awaitable<void> deliverDropMessage(std::shared_ptr<ConversationWebItemAssembly> assembly,
                                               ConversationDocumentGeneration generation, foundation::Json message) {
  (void)co_await assembly->deliverJSON(std::move(generation), std::move(message));
}

}  // namespace

void installConversationItemAttachmentCommands(ConversationItemAttachmentCommandsInputs inputs) {
  if (!inputs.assembly || !inputs.item || !inputs.clock || !inputs.blocking) {
    foundation::contractViolation("the attachment commands need their assembly, item, clock and blocking executor");
  }
  auto commands = std::make_shared<AttachmentCommands>();
  commands->clock = inputs.clock;
  commands->blocking = inputs.blocking;
  commands->runtimeHome = inputs.runtimeHome;
  commands->item = inputs.item;
  commands->startMainTask = inputs.startMainTask;
  if (inputs.display) {
    commands->pasteboard = std::make_unique<MacOSConversationAttachmentPasteboard>(
        MacOSConversationAttachmentPasteboard::Dependencies{inputs.display, inputs.clock, inputs.blocking});
  }
  const std::weak_ptr<ConversationWebItemAssembly> weakAssembly = inputs.assembly;
  const auto hostFor = [commands, weakAssembly]() -> std::unique_ptr<ItemAttachmentCommandHost> {
    auto assembly = weakAssembly.lock();
    auto item = commands->item.lock();
    if (!assembly || !item) return nullptr;
    return std::make_unique<ItemAttachmentCommandHost>(std::move(assembly), std::move(item), commands->runtimeHome);
  };
  if (commands->pasteboard && inputs.startMainTask) {
    // A drop is read as it lands; the page then pastes it from the "drag" snapshot, or takes its text.
    const auto received = [commands, weakAssembly](ConversationViewDrop drop) {
      auto assembly = weakAssembly.lock();
      auto item = commands->item.lock();
      if (!assembly || !item || !item->generation()) return;
      auto message = conversationViewDropMessageJSON(drop);
      commands->pasteboard->setDropSnapshot(std::move(drop.snapshot));
      commands->startMainTask(deliverDropMessage(std::move(assembly), *item->generation(), std::move(message)));
    };
    inputs.item->addViewPreparation([commands, received](WebKitWebView* view) {
      installConversationViewDropTarget(GTK_WIDGET(view), {commands->clock, commands->startMainTask, received});
    });
  }
  if (commands->pasteboard) {
    inputs.assembly->installCommandHandler(
        ConversationBridgeCommandKind::attachmentPaste,
        [commands, hostFor](ConversationCommandHandOff handOff) -> boost::asio::awaitable<void> {
          // A command whose item went away meanwhile has no page left to answer.
          auto host = hostFor();
          if (!host) co_return;
          co_await handleAttachmentPaste(*host, *commands->pasteboard, *commands->clock, std::move(handOff.command));
        });
  }
  inputs.assembly->installCommandHandler(
      ConversationBridgeCommandKind::pastedText,
      [commands, hostFor](ConversationCommandHandOff handOff) -> boost::asio::awaitable<void> {
        auto host = hostFor();
        if (!host) co_return;
        co_await handlePastedText(*host, *commands->blocking, std::move(handOff.command));
      });
}

}  // namespace wayfern

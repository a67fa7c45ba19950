#include "app/shell/composition/conversation_attachment_composition.hpp"

#include <chrono>

#include <gtk/gtk.h>

#include "app/conversation/attachments/authorization/conversation_attachment_open_command.hpp"
#include "app/conversation/attachments/authorization/conversation_web_item_attachment_authorization.hpp"
#include "app/conversation/attachments/browser_upload/conversation_browser_upload_pick_command.hpp"
#include "app/conversation/attachments/picker/conversation_attachment_pick_command.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/conversation/desktop_services/picker/gtk_conversation_picker_anchor.hpp"
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

namespace {

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<std::filesystem::path> applicationSupport(const platform::ApplicationLocations& locations) {
  auto folder = locations.applicationSupport();
  if (!folder) return std::nullopt;
  return std::move(*folder);
}

// The window of the item's view, when the view is in one.
std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> viewWindow(const std::weak_ptr<ConversationWebItem>& weakItem) {
  const auto item = weakItem.lock();
  if (!item || !item->webView()) return nullptr;
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(item->webView()));
  if (!root || !GTK_IS_WINDOW(root)) return nullptr;
  return std::make_shared<GtkConversationPickerAnchor>(GTK_WINDOW(root));
}

ConversationAttachmentCommandContext commandContext(const std::shared_ptr<ConversationWebItemBridge>& bridge,
                                                    std::shared_ptr<ConversationAttachmentPicking> picker,
                                                    foundation::Clock& clock) {
  const std::weak_ptr<ConversationWebItemBridge> weak = bridge;
  ConversationAttachmentCommandContext context;
  context.mainExecutor = bridge->mainExecutor();
  context.clock = &clock;
  context.picker = std::move(picker);
  context.presentationAnchor = [item = std::weak_ptr<ConversationWebItem>(bridge->item())] { return viewWindow(item); };
  context.isCurrent = [weak](const ConversationBridgeCommand& command) {
    const auto current = weak.lock();
    return current && current->generation() == command.generation &&
           current->bridgeRequests().isRunning(command.requestID);
  };
  context.deliverCommandResult = [weak](const ConversationBridgeCommand& command,
                                        VadedJSONValue result) -> boost::asio::awaitable<void> {
    if (const auto current = weak.lock()) {
      (void)co_await current->deliverCommandResult(std::move(result), command.requestID, command.generation);
    }
  };
  context.sendFailure = [weak](const ConversationBridgeCommand& command,
                               ConversationWebItemFailure failure) -> boost::asio::awaitable<void> {
    if (const auto current = weak.lock()) co_await current->sendFailure(std::move(failure), command.requestID, command.generation);
  };
  return context;
}

}  // namespace

void pruneExpiredBrowserUploadAuthorizations(const platform::ApplicationLocations& locations) {
  const ConversationBrowserUploadAuthorizations uploads(applicationSupport(locations), wallSeconds);
  if (const auto folder = uploads.directory()) ConversationBrowserUploadAuthorizations::pruneExpired(*folder, wallSeconds());
}

ConversationAttachmentComposition::ConversationAttachmentComposition(const platform::ApplicationLocations& locations,
                                                                     foundation::Clock& clock)
    : clock_(clock),
      uploads_(std::make_shared<ConversationBrowserUploadAuthorizations>(applicationSupport(locations), wallSeconds)),
      removals_(std::make_shared<ConversationBrowserUploadRemovals>(GLibMainContextExecutor{}, clock, uploads_)) {}

ConversationAttachmentComposition::~ConversationAttachmentComposition() = default;

void ConversationAttachmentComposition::install(ConversationWebItemAssembly& assembly,
                                                std::shared_ptr<ConversationAttachmentPicking> picker) const {
  const auto& bridge = assembly.bridge();
  const std::weak_ptr<ConversationWebItem> item = bridge->item();
  const auto authorization = installAttachmentAuthorization(*bridge);

  // Each item owns its picker.
  if (!picker) picker = std::make_shared<MacOSConversationAttachmentPicker>();
  const auto context = commandContext(bridge, std::move(picker), clock_);
  assembly.installCommandHandler(ConversationBridgeCommandKind::attachmentPick,
                                 [context, authorization](ConversationCommandHandOff handOff) {
                                   return handleAttachmentPick(context, authorization, std::move(handOff.command));
                                 });
  assembly.installCommandHandler(ConversationBridgeCommandKind::browserUploadFilePick,
                                 [context, uploads = uploads_, removals = removals_](ConversationCommandHandOff handOff) {
                                   return handleBrowserUploadFilePick(context, uploads, removals, std::move(handOff.command));
                                 });
  assembly.installCommandHandler(
      ConversationBridgeCommandKind::attachmentOpen, [context, item](ConversationCommandHandOff handOff) {
        const auto current = item.lock();
        const auto command = handOff.command;
        ConversationAttachmentOpenAnswers answers{
            [context, command](VadedJSONValue result) { return context.deliverCommandResult(command, std::move(result)); },
            [context, command](ConversationWebItemFailure failure) { return context.sendFailure(command, std::move(failure)); }};
        return handleAttachmentOpen(current ? current->fileAccess() : nullptr, launchWithDefaultApplication,
                                    std::move(answers), std::move(handOff.command.params));
      });
}

}  // namespace wayfern

#include "app/shell/composition/conversation_account_commands.hpp"

#include <gtk/gtk.h>

#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window.hpp"
#include "app/conversation/account_bridge/pricing/conversation_account_pricing.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"

namespace wayfern {

namespace {

// The window the item's view is in now, remembered until the sign-in ends.
std::function<void()> rememberWindowOf(const std::weak_ptr<ConversationWebItem>& item) {
  const auto held = item.lock();
  WebKitWebView* view = held ? held->webView() : nullptr;
  GtkRoot* root = view ? gtk_widget_get_root(GTK_WIDGET(view)) : nullptr;
  if (!root || !GTK_IS_WINDOW(root)) return {};
  auto window = std::make_shared<MacOSSignInWindow>(GTK_WINDOW(root));
  return [window] { window->reactivateRequestingWindow(); };
}

using ItemCommand = std::function<boost::asio::awaitable<void>(const std::shared_ptr<ConversationCommandItem>&,
                                                                ConversationBridgeCommand)>;

// The kind is carried out over the item's command view while the item lives; the view is held only
// while the command runs.
void installItemCommand(ConversationWebItemAssembly& assembly, ConversationBridgeCommandKind kind, ItemCommand run) {
  assembly.installCommandHandler(kind, [run = std::move(run), commands = std::weak_ptr(assembly.commandItem())](
                                    ConversationCommandHandOff handOff) -> boost::asio::awaitable<void> {
    const std::shared_ptr<ConversationCommandItem> held = commands.lock();
    if (held) co_await run(held, std::move(handOff.command));
  });
}

// The window's answer, given on the main context where the command runs.
std::function<boost::asio::awaitable<ConversationNewTaskRequestOutcome>()> newConversationRequest(
    std::function<ConversationNewTaskRequestOutcome()> request) {
  if (!request) return nullptr;
  return [request = std::move(request)]() -> boost::asio::awaitable<ConversationNewTaskRequestOutcome> { co_return request(); };
}

}  // namespace

ConversationAccountCommands installConversationAccountCommands(ConversationWebItemAssembly& assembly,
                                                               const std::shared_ptr<ConversationWebItem>& item,
                                                               ConversationAccountCommandInputs inputs) {
  auto signIn = std::make_shared<ConversationCorvaneSignIn>(ConversationCorvaneSignIn::Dependencies{
      .accounts = inputs.accounts,
      .interfaceLanguage = inputs.effectiveLanguage,
      .rememberRequestingWindow = [weakItem = std::weak_ptr(item)] { return rememberWindowOf(weakItem); },
      .clock = inputs.clock});
  installItemCommand(assembly, ConversationBridgeCommandKind::corvaneSignIn,
                     [signIn](const std::shared_ptr<ConversationCommandItem>& held, ConversationBridgeCommand command) {
                       return signIn->handle(*held, std::move(command));
                     });
  auto modelService = std::make_shared<ConversationModelServiceBridge>(ConversationModelServiceBridge::Dependencies{
      .mainExecutor = assembly.bridge()->mainExecutor(),
      .service = std::move(inputs.vodidudModelService),
      .accounts = inputs.accounts,
      .pendingCreatedThread = [owner = assembly.weak_from_this()]() -> std::optional<ConversationModelServiceBridge::PendingCreatedThread> {
        const auto held = owner.lock();
        return held ? held->pendingCreatedThread() : std::nullopt;
      },
      .conversationMutationInFlight = [bridge = std::weak_ptr(assembly.bridge())] {
        const auto held = bridge.lock();
        return held && held->conversationReplacementInProgress();
      },
      .requestNewConversation = newConversationRequest(std::move(inputs.requestNewConversation))});
  installItemCommand(assembly, ConversationBridgeCommandKind::modelService,
                     [modelService](const std::shared_ptr<ConversationCommandItem>& held, ConversationBridgeCommand command) {
                       return modelService->performModelServiceCommand(held, std::move(command));
                     });
  auto prompts = std::make_shared<ConversationScreenCapturePrompts>(assembly.bridge()->mainExecutor(),
                                                                    std::move(inputs.screenCapturePrompts));
  installItemCommand(assembly, ConversationBridgeCommandKind::screenCapturePermissionPromptResolve,
                     [prompts](const std::shared_ptr<ConversationCommandItem>& held, ConversationBridgeCommand command) {
                       return prompts->resolve(*held, std::move(command));
                     });
  auto pricing = std::make_shared<const ConversationAccountPricing>(
      ConversationAccountPricing::Dependencies{std::move(inputs.accountWeb), std::move(inputs.externalURLOpener)});
  assembly.bridge()->setAccountPricingOpenHandler(
      [pricing, bridge = std::weak_ptr(assembly.bridge())](const VadedJSONValue& message) {
        const auto held = bridge.lock();
        if (!held) return;
        pricing->handleAccountPricingOpen(
            message, {held->generation(), [&held](ConversationWebItemFailure failure) { held->setLastFailure(std::move(failure)); }});
      });
  return {std::move(signIn), std::move(modelService), std::move(prompts)};
}

}  // namespace wayfern

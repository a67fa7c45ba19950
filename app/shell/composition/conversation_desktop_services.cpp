#include "app/shell/composition/conversation_desktop_services.hpp"

#include <gio/gio.h>
#include <webkit/webkit.h>

#include "app/conversation/attachments/elicitation/conversation_mcp_elicitation_url_open_command.hpp"
#include "app/conversation/attachments/generated_images/conversation_generated_image_reveal_command.hpp"
#include "app/conversation/attachments/local_files/conversation_local_file_inspect_command.hpp"
#include "app/conversation/attachments/local_files/conversation_local_file_open_command.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "app/conversation/desktop_services/file_menu/conversation_file_menu_presentation.hpp"
#include "app/conversation/desktop_services/reveal/macos_conversation_finder_revealer.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/environment.hpp"
#include "platform/main_loop/main_context.hpp"
#include "platform/system_log.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;
using Answer = std::expected<VadedJSONValue, ConversationWebItemFailure>;

struct ConnectionRelease {
  void operator()(GDBusConnection* connection) const { g_object_unref(connection); }
};
using OwnedConnection = std::unique_ptr<GDBusConnection, ConnectionRelease>;

boost::asio::awaitable<OwnedConnection> connectSessionBus(const std::string& address) {
  auto connected = std::make_shared<foundation::OneShot<OwnedConnection>>();
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<foundation::OneShot<OwnedConnection>>> held(
            static_cast<std::shared_ptr<foundation::OneShot<OwnedConnection>>*>(data));
        GError* error = nullptr;
        OwnedConnection connection(g_dbus_connection_new_for_address_finish(result, &error));
        if (!connection) {
          platform::SystemLog::process().write(std::string("files cannot be shown in the file manager: the session bus "
                                                           "cannot be reached (") +
                                               (error ? error->message : "no reason given") + ")");
        }
        g_clear_error(&error);
        (*held)->resume(std::move(connection));
      },
      new std::shared_ptr<foundation::OneShot<OwnedConnection>>(connected));
  co_return co_await connected->wait();
}

boost::asio::awaitable<void> answer(ConversationWebItemAssembly& assembly, const ConversationBridgeCommand& command,
                                    Answer outcome) {
  if (outcome) {
    (void)co_await assembly.deliverCommandResult(command.requestID, command.generation, std::move(*outcome));
  } else {
    (void)co_await assembly.sendFailure(command.requestID, command.generation, std::move(outcome.error()));
  }
}

// The handlers of one item: they hold it and its assembly weakly (a closed conversation has no page
// left to answer) and the services strongly.
struct ItemCommands {
  std::weak_ptr<ConversationWebItemAssembly> assembly;
  std::weak_ptr<ConversationWebItem> item;
  std::shared_ptr<ConversationDesktopServices> services;
  foundation::BlockingExecutor* blocking = nullptr;
  std::function<WayfernLanguage()> effectiveLanguage;
  std::shared_ptr<ConversationExternalURLOpening> externalURLOpener;
  foundation::Clock* clock = nullptr;

  static boost::asio::awaitable<void> openElicitationURL(std::shared_ptr<const ItemCommands> self,
                                                         ConversationCommandHandOff handOff) {
    auto owner = self->assembly.lock();
    if (!owner || !self->externalURLOpener || !handOff.bus) co_return;
    const auto command = handOff.command;
    ConversationMcpElicitationURLOpenContext context{
        owner->threadID(), handOff.bus, self->externalURLOpener.get(), self->clock,
        [weakItem = self->item, weakAssembly = self->assembly, command] {
          const auto item = weakItem.lock();
          const auto assembly = weakAssembly.lock();
          return item && assembly && item->generation() == command.generation &&
                 assembly->isCommandRegistered(command.requestID);
        }};
    auto running = runMcpElicitationURLOpenCommand(command, std::move(context));
    auto outcome = co_await std::move(running);
    if (!outcome) co_return;
    if (auto answering = self->assembly.lock()) co_await answer(*answering, command, std::move(*outcome));
  }

  static boost::asio::awaitable<void> revealGeneratedImage(std::shared_ptr<const ItemCommands> self, ConversationCommandHandOff handOff) {
    auto held = self->item.lock();
    if (!held) co_return;
    const auto handlers = held->fileAccess();
    auto access = handlers ? handlers->generatedImageAccess : MacOSConversationGeneratedImageAccess(std::nullopt);
    // The file manager is looked for only once the params and the image passed their checks.
    const auto revealer = self->services->revealing();
    auto running = runGeneratedImageRevealCommand(handOff.command.params, std::move(access), *revealer, *self->blocking);
    Answer outcome = co_await std::move(running);
    if (auto owner = self->assembly.lock()) co_await answer(*owner, handOff.command, std::move(outcome));
  }

  static boost::asio::awaitable<void> inspectLocalFile(std::shared_ptr<const ItemCommands> self, ConversationCommandHandOff handOff) {
    if (auto owner = self->assembly.lock()) {
      // co_await-temporary: trivial
      co_await answer(*owner, handOff.command, runLocalFileInspectCommand(handOff.command.params, {}));
    }
  }

  static boost::asio::awaitable<void> openLocalFile(std::shared_ptr<const ItemCommands> self, ConversationCommandHandOff handOff) {
    const auto generation = handOff.command.generation;
    auto presentMenu = [self, generation](ConversationLocalFileOpenRequest request)
        -> boost::asio::awaitable<std::expected<MacOSConversationLocalFileOpenDisposition, MacOSConversationLocalFileAccessFailure>> {
      using Failure = MacOSConversationLocalFileAccessFailure;
      const auto held = self->item.lock();
      WebKitWebView* view = held ? held->webView() : nullptr;
      if (!view) co_return std::unexpected(Failure{Failure::Case::invalidMenuRequest, std::nullopt});
      MacOSConversationFileMenu opener{MacOSConversationLocalFileAccess{}};
      const auto servicesHeld = self->services;
      ConversationFileMenuRequest menu{std::move(request.path), request.line, request.column, request.menu->openWithOnly,
                                       request.menu->clientX, request.menu->clientY,
                                       localizedFileMenuTitles(self->effectiveLanguage ? self->effectiveLanguage() : WayfernLanguage{})};
      auto presenting = presentConversationFileMenu(
          std::move(menu), GTK_WIDGET(view),
          {&opener, [servicesHeld](std::filesystem::path file) { return servicesHeld->showInFileManager(std::move(file)); }},
          [weakItem = self->item, generation] {
            const auto current = weakItem.lock();
            return current && current->generation() == generation && current->hasCommittedDocument();
          });
      co_return co_await std::move(presenting);
    };
    auto running = runLocalFileOpenCommand(handOff.command.params, MacOSConversationFileMenu(MacOSConversationLocalFileAccess{}),
                                           std::move(presentMenu));
    auto outcome = co_await std::move(running);
    if (auto owner = self->assembly.lock()) co_await answer(*owner, handOff.command, std::move(outcome));
  }
};

// The session's revealer, reached when first asked for.
class SessionFinderRevealing final : public ConversationFinderRevealing {
 public:
  explicit SessionFinderRevealing(std::weak_ptr<ConversationDesktopServices> services) : services_(std::move(services)) {}

  boost::asio::awaitable<std::expected<void, ConversationFinderRevealFailure>> reveal(std::filesystem::path file) override {
    using Failure = ConversationFinderRevealFailure;
    const Failure unavailable{Failure::Case::finderApplicationUnavailable, std::nullopt};
    const auto services = services_.lock();
    if (!services) co_return std::unexpected(unavailable);
    auto finding = services->finderRevealer();
    const auto revealer = co_await std::move(finding);
    if (!revealer) co_return std::unexpected(unavailable);
    co_return co_await revealer->reveal(std::move(file));
  }

 private:
  std::weak_ptr<ConversationDesktopServices> services_;
};

}  // namespace

std::shared_ptr<ConversationFinderRevealing> ConversationDesktopServices::revealing() {
  return std::make_shared<SessionFinderRevealing>(weak_from_this());
}

ConversationDesktopServices::ConversationDesktopServices(foundation::Clock& clock, foundation::BlockingExecutor& blocking)
    : clock_(clock), blocking_(blocking) {}

ConversationDesktopServices::~ConversationDesktopServices() = default;

void ConversationDesktopServices::installCommands(ConversationWebItemAssembly& assembly,
                                                  const std::shared_ptr<ConversationWebItem>& item,
                                                  std::function<WayfernLanguage()> effectiveLanguage,
                                                  std::shared_ptr<ConversationExternalURLOpening> externalURLOpener) {
  const auto commands = std::make_shared<const ItemCommands>(
      ItemCommands{assembly.weak_from_this(), item, shared_from_this(), &blocking_, std::move(effectiveLanguage),
                   std::move(externalURLOpener), &clock_});
  assembly.installCommandHandler(Kind::generatedImageReveal,
                          [commands](ConversationCommandHandOff handOff) { return ItemCommands::revealGeneratedImage(commands, std::move(handOff)); });
  assembly.installCommandHandler(Kind::localFileInspect,
                          [commands](ConversationCommandHandOff handOff) { return ItemCommands::inspectLocalFile(commands, std::move(handOff)); });
  assembly.installCommandHandler(Kind::mcpElicitationURLOpen, [commands](ConversationCommandHandOff handOff) {
    return ItemCommands::openElicitationURL(commands, std::move(handOff));
  });
  assembly.installCommandHandler(Kind::localFileOpen,
                          [commands](ConversationCommandHandOff handOff) { return ItemCommands::openLocalFile(commands, std::move(handOff)); });
}

boost::asio::awaitable<std::shared_ptr<ConversationFinderRevealing>> ConversationDesktopServices::finderRevealer() {
  if (revealer_) co_return revealer_;
  const auto environment = platform::Environment::process();
  const auto display = environment.value("DISPLAY");
  const auto busAddress = environment.value("DBUS_SESSION_BUS_ADDRESS");
  if (!display || display->empty() || !busAddress || busAddress->empty()) co_return nullptr;
  auto connecting = connectSessionBus(*busAddress);
  const auto bus = co_await std::move(connecting);
  if (!bus) co_return nullptr;
  auto opening = blocking_.run([name = *display] {
    platform::X11DesktopOptions options;
    options.displayName = name;
    options.post = platform::runOnMainContext;
    return platform::X11Desktop::open(std::move(options));
  });
  auto desktop = co_await std::move(opening);
  if (!desktop) {
    platform::SystemLog::process().write("the file manager cannot be brought to the front: " + desktop.error().describe());
    co_return nullptr;
  }
  // Another reveal may have finished opening while this one waited: the first one stays.
  if (revealer_) co_return revealer_;
  desktop_ = std::move(*desktop);
  fileManager_ = std::make_shared<FreedesktopFileManager>(bus.get());
  revealer_ = std::make_shared<MacOSConversationFinderRevealer>(
      fileManager_,
      std::make_shared<FileManagerActivation>(FileManagerActivation::Desktop{desktop_, desktop_, desktop_}, blocking_),
      clock_);
  co_return revealer_;
}

boost::asio::awaitable<bool> ConversationDesktopServices::showInFileManager(std::filesystem::path file) {
  auto opening = finderRevealer();
  (void)co_await std::move(opening);
  if (!fileManager_) co_return false;
  const auto fileManager = fileManager_;
  auto showing = fileManager->showItems(file);
  co_return co_await std::move(showing);
}

}  // namespace wayfern

#pragma once
// The desktop services the conversation pages' commands use, shared by every item: showing files in
// the file manager (the session's bus and display are reached on first use, so a composition without
// a desktop costs nothing) and opening local files with applications. Installs the page commands they
// serve on each item: "generatedImageReveal", "localFileInspect", "localFileOpen" and
// "mcpElicitationURLOpen". Main thread.
#include <filesystem>
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/wayfern_language.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation
namespace platform {
class X11Desktop;
}

namespace wayfern {

class ConversationExternalURLOpening;
class ConversationFinderRevealing;
class FreedesktopFileManager;
class ConversationWebItem;
class ConversationWebItemAssembly;

class ConversationDesktopServices : public std::enable_shared_from_this<ConversationDesktopServices> {
 public:
  // The clock and executor outlive the services.
  ConversationDesktopServices(foundation::Clock& clock, foundation::BlockingExecutor& blocking);
  ~ConversationDesktopServices();

  // `effectiveLanguage` gives the file menu's language when it is shown; `externalURLOpener` opens the
  // addresses MCP servers ask the person to visit.
  void installCommands(ConversationWebItemAssembly& assembly, const std::shared_ptr<ConversationWebItem>& item,
                       std::function<WayfernLanguage()> effectiveLanguage,
                       std::shared_ptr<ConversationExternalURLOpening> externalURLOpener);

  // The revealer of the session's file manager; none while the session has no display or bus.
  boost::asio::awaitable<std::shared_ptr<ConversationFinderRevealing>> finderRevealer();
  // A revealer for the items made before the session is reached: it reaches it at its first reveal, and
  // fails with finderApplicationUnavailable while the session has no display or bus.
  std::shared_ptr<ConversationFinderRevealing> revealing();
  // Shows the file selected in the file manager, without bringing it forward; false when none did.
  boost::asio::awaitable<bool> showInFileManager(std::filesystem::path file);

 private:
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::shared_ptr<FreedesktopFileManager> fileManager_;
  std::shared_ptr<ConversationFinderRevealing> revealer_;
};

}  // namespace wayfern

#pragma once
// The desktop services the conversation pages' commands use, shared by every item: showing files in
// the file manager (the session's bus and display are reached on first use, so a composition without
// a desktop costs nothing) and opening local files with applications. Installs the page commands they
// serve on each item: "generatedImageReveal", "localFileInspect" and "localFileOpen". Main thread.
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation
namespace platform {
class X11Desktop;
}

namespace wayfern {

class ConversationFinderRevealing;
class ConversationWebItem;
class ConversationWebItemAssembly;

class ConversationDesktopServices : public std::enable_shared_from_this<ConversationDesktopServices> {
 public:
  // The clock and executor outlive the services.
  ConversationDesktopServices(foundation::Clock& clock, foundation::BlockingExecutor& blocking);
  ~ConversationDesktopServices();

  void installCommands(ConversationWebItemAssembly& assembly, const std::shared_ptr<ConversationWebItem>& item);

  // The revealer of the session's file manager; none while the session has no display or bus.
  boost::asio::awaitable<std::shared_ptr<ConversationFinderRevealing>> finderRevealer();

 private:
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::shared_ptr<ConversationFinderRevealing> revealer_;
};

}  // namespace wayfern

#pragma once
// Shows a file selected in the desktop's file manager and brings the file manager to the front,
// confirmed by watching the active window's application: at most 50 checks, 10 ms apart on the clock.
// Without a file manager on the session bus, the file's folder is opened with the folder's default
// application instead (nothing to select it in, nothing to confirm). Main thread.
#include <chrono>
#include <memory>

#include "app/conversation/attachment_values/conversation_finder_revealing.hpp"
#include "app/conversation/desktop_services/reveal/file_manager_activation.hpp"
#include "app/conversation/desktop_services/reveal/freedesktop_file_manager.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

class MacOSConversationFinderRevealer final : public ConversationFinderRevealing {
 public:
  static constexpr int kActivationChecks = 50;
  static constexpr std::chrono::milliseconds kActivationCheckInterval{10};

  // The clock outlives the revealer.
  MacOSConversationFinderRevealer(std::shared_ptr<FreedesktopFileManager> fileManager,
                                  std::shared_ptr<FileManagerActivation> activation, foundation::Clock& clock);

  boost::asio::awaitable<std::expected<void, ConversationFinderRevealFailure>> reveal(std::filesystem::path file) override;

 private:
  boost::asio::awaitable<std::expected<void, ConversationFinderRevealFailure>> waitUntilActive(std::int32_t processID,
                                                                                               bool accepted);
  std::shared_ptr<FreedesktopFileManager> fileManager_;
  std::shared_ptr<FileManagerActivation> activation_;
  foundation::Clock& clock_;
};

}  // namespace wayfern

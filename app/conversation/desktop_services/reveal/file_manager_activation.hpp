#pragma once
// What bringing the file manager to the front needs of the desktop: which application is in front, and
// asking the window manager to activate a window of another one. Main thread; the desktop's calls run
// off it.
#include <cstdint>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

namespace foundation {
class BlockingExecutor;
}
namespace platform {
class WindowActivation;
class WindowListQueries;
class WorkspaceEvents;
}  // namespace platform

namespace wayfern {

class FileManagerActivation {
 public:
  struct Desktop {
    std::shared_ptr<platform::WorkspaceEvents> workspace;
    std::shared_ptr<platform::WindowListQueries> windows;
    std::shared_ptr<platform::WindowActivation> activation;
  };
  // The executor outlives the activation.
  FileManagerActivation(Desktop desktop, foundation::BlockingExecutor& blocking);

  // The process of the active window's application; nothing when no window is active.
  boost::asio::awaitable<std::optional<std::int32_t>> frontmostProcessID();
  // Asks the window manager to activate the frontmost on-screen window of the process, as a pager does
  // (X11 lets any client ask; no hand-over from the active application is needed). False when the
  // process shows no window or the request could not be made; the window manager may still refuse.
  boost::asio::awaitable<bool> activate(std::int32_t processID);

 private:
  Desktop desktop_;
  foundation::BlockingExecutor& blocking_;
};

}  // namespace wayfern

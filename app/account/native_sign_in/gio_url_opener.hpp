#pragma once
// GioURLOpener: opens URLs through the desktop's launcher for their scheme (GIO's default handler,
// which honours the desktop's choice of browser as xdg-open does). The launch blocks briefly, so it runs
// on the blocking executor it is given, which outlives it: an opener of its own thread would wait for
// that thread wherever it is let go, the GTK main thread among those places (a settings page's).
#include "app/account/native_sign_in/desktop_url_opening.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class GioURLOpener final : public DesktopURLOpening {
 public:
  explicit GioURLOpener(foundation::BlockingExecutor& launcher) : launcher_(launcher) {}

  boost::asio::awaitable<bool> openURL(std::string url) override;

 private:
  foundation::BlockingExecutor& launcher_;
};

}  // namespace wayfern

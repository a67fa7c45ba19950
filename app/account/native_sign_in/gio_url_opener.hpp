#pragma once
// GioURLOpener: opens URLs through the desktop's launcher for their scheme (GIO's default handler,
// which honours the desktop's choice of browser as xdg-open does). The launch blocks briefly, so it
// runs on a thread of its own.
#include "app/account/native_sign_in/desktop_url_opening.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class GioURLOpener final : public DesktopURLOpening {
 public:
  boost::asio::awaitable<bool> openURL(std::string url) override;

 private:
  foundation::BlockingExecutor launcher_{1};
};

}  // namespace wayfern

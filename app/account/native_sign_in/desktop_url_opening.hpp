#pragma once
// Opens a URL in the user's default application for it (the browser for the sign-in page).
#include <string>

#include <boost/asio/awaitable.hpp>

namespace wayfern {

class DesktopURLOpening {
 public:
  virtual ~DesktopURLOpening() = default;
  // True when the desktop took the URL and started an application for it.
  virtual boost::asio::awaitable<bool> openURL(std::string url) = 0;
};

}  // namespace wayfern

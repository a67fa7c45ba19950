#include "app/computer_use/input/xtest/xtest_connection.hpp"

#include <xcb/xtest.h>

namespace wayfern {

std::expected<std::unique_ptr<platform::XcbConnection>, std::string> openXTestConnection(const std::string& displayName,
                                                                                       const std::string& purpose) {
  auto connection = platform::XcbConnection::open(displayName);
  if (!connection) {
    return std::unexpected("cannot connect to the X display " + displayName + " (" + connection.error().describe() +
                           "): check DISPLAY and XAUTHORITY");
  }
  auto& opened = **connection;
  // XCB asks the server about an extension, without a limit, the first time one of its requests is
  // sent; asked ahead, the answer is in once a bounded round trip is.
  xcb_prefetch_extension_data(opened.raw(), &xcb_test_id);
  if (!xtestRoundTrip(opened)) return std::unexpected("the X display " + displayName + " did not answer in time");
  const auto* extension = xcb_get_extension_data(opened.raw(), &xcb_test_id);
  if (extension == nullptr || extension->present == 0 ||
      !opened.reply<xcb_test_get_version_reply_t>(xcb_test_get_version(opened.raw(), 2, 2),
                                                  std::chrono::steady_clock::now() + kXTestServerDeadline)) {
    return std::unexpected("the X display " + displayName + " offers no XTest extension, which " + purpose + " needs");
  }
  return std::move(*connection);
}

bool xtestRoundTrip(platform::XcbConnection& connection) {
  const auto deadline = std::chrono::steady_clock::now() + kXTestServerDeadline;
  const bool answered = connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection.raw()), deadline).has_value();
  while (connection.nextEvent()) {
  }
  return answered;
}

}  // namespace wayfern

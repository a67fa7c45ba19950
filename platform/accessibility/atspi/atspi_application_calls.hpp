#pragma once
// AtspiApplicationCalls: calls that run an application's own code (an action: a button's or a menu
// item's handler), each made on a connection of its own to the application. GTK 3's accessibility
// bridge answers an action and then carries it out while it is still handling the call, so a handler
// that runs a modal dialog (a file chooser started from a menu item) holds the connection the call came
// on until the dialog closes. On the accessibility bus that connection is the application's only one:
// it answers nobody's reads until then, and anything that arrives on it meanwhile deadlocks the
// application at its next key (the bridge then handles its connections again from inside the held one).
// The application's own server (AT-SPI's GetApplicationBusAddress) gives a connection that such a call
// holds alone; it is used only once the process at its other end is the one the bus says owns the
// application. An application without one (GTK 4), or whose server cannot be reached, is called on the
// bus.
//
// Nothing more is sent on a connection after its call, and it stays open: closing it while the
// handler still runs would arrive there too. It is closed once the application has closed its end (it
// ended), or, as the oldest of more than `kKeptPerApplication`, once its handler has long returned but
// for a dialog still open after that many later actions.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/accessibility/atspi/atspi_object_reads.hpp"
#include "platform/accessibility/atspi/atspi_socket_connection.hpp"

namespace platform {

class AtspiApplicationCalls {
 public:
  static constexpr std::size_t kKeptPerApplication = 32;

  // The address and owner of an application's server are asked on `bus`, which must outlive it.
  explicit AtspiApplicationCalls(const AtspiBus& bus) : bus_(bus) {}

  // As `AtspiBus::call` answers (`parameters` floating or null), the whole call within `timeout`.
  AtspiReply call(const AtspiObject& object, std::string_view interface, std::string_view method, GVariant* parameters,
                  const char* replyType, std::chrono::milliseconds timeout) const;

 private:
  void keep(const std::string& peer, std::unique_ptr<AtspiSocketConnection> connection) const;

  const AtspiBus& bus_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::deque<std::unique_ptr<AtspiSocketConnection>>, std::less<>> kept_;
};

}  // namespace platform

#include "platform/desktop/x11/x11_desktop_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace platform {

std::string X11DesktopFailure::describe() const {
  foundation::FailureText text(kind);
  text.text("detail", detail);
  std::string description = text.plain();
  switch (kind) {
    case Kind::displayUnavailable: description += ": check DISPLAY and that the X server runs"; break;
    case Kind::connectionLost: description += ": the X server ended or closed the connection; reconnect"; break;
    case Kind::extensionMissing: description += ": the X server lacks an extension the desktop layer needs"; break;
    case Kind::deadlineExceeded: description += ": the X server did not answer in time"; break;
  }
  return description;
}

}  // namespace platform

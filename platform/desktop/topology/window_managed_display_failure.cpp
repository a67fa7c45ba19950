#include "platform/desktop/topology/window_managed_display_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace platform {

std::string WindowManagedDisplayFailure::describe() const {
  foundation::FailureText text(kind);
  switch (kind) {
    case Kind::queryFailed:
    case Kind::invalidDisplayIdentifier:
    case Kind::windowIdentityChanged:
      text.unsignedInteger("windowID", windowID).integer("processID", processID);
      break;
    case Kind::displayNotInTopology: text.unsignedInteger("displayID", displayID); break;
    case Kind::frameworkUnavailable:
    case Kind::symbolUnavailable:
    case Kind::connectionUnavailable: break;
  }
  return text.plain();
}

}  // namespace platform

#include "platform/desktop/topology/display_topology_error.hpp"

#include "foundation/text/failure_text.hpp"

namespace platform {

std::string DisplayTopologyError::describe() const {
  foundation::FailureText text(kind);
  switch (kind) {
    case Kind::displayIdentifierUnavailable: text.unsignedInteger("screenIndex", screenIndex); break;
    case Kind::noDisplays: break;
    default: text.unsignedInteger("displayID", displayID); break;
  }
  return text.plain();
}

}  // namespace platform

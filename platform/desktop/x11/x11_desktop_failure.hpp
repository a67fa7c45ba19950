#pragma once
// Why the X11 desktop cannot serve: no display to connect to, a connection that broke (the server
// ended or went away), an extension the layer needs that the server lacks, or a call that ran past its
// deadline.
#include <string>

#include "foundation/text/case_name.hpp"

namespace platform {

struct X11DesktopFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, displayUnavailable, connectionLost, extensionMissing, deadlineExceeded)

  Kind kind;
  // The display, the extension or the call concerned.
  std::string detail;

  std::string describe() const;
  friend bool operator==(const X11DesktopFailure&, const X11DesktopFailure&) = default;
};

}  // namespace platform

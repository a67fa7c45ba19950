#pragma once
// Why an owned-browser launch value could not be made or removed: the text code the agent runtime's
// launch failure carries (the app-server reports it as its owned-browser runtime failure). Kept here, not
// as the app-server's failure type, so the app-server may depend on this library and not the other way.
#include <string>

namespace wayfern {

struct OwnedBrowserRuntimeFailure {
  std::string code;  // e.g. "temporaryRootInvalid"

  friend bool operator==(const OwnedBrowserRuntimeFailure&, const OwnedBrowserRuntimeFailure&) = default;
};

}  // namespace wayfern

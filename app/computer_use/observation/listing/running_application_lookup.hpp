#pragma once
// ComputerRunningApplicationLookup: what the workspace knows of the application a process runs: whether
// it may be activated, the identity the model names it by ("bundle identifier": its desktop-entry id)
// and its name.
#include <cstdint>
#include <optional>
#include <string>

#include "app/computer_use/applications/application_window_hints.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// `prohibited`: the process has no window the window manager keeps (a helper, a tray icon).
FOUNDATION_NAMED_ENUM(ComputerApplicationActivationPolicy, regular, accessory, prohibited)

struct ComputerRunningApplicationFacts {
  ComputerApplicationActivationPolicy activationPolicy = ComputerApplicationActivationPolicy::regular;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  friend bool operator==(const ComputerRunningApplicationFacts&, const ComputerRunningApplicationFacts&) = default;
};

class ComputerRunningApplicationLookup {
 public:
  virtual ~ComputerRunningApplicationLookup() = default;
  // Nothing when no such process runs. Blocking.
  virtual std::optional<ComputerRunningApplicationFacts> runningApplication(std::int32_t processID) = 0;
  // The same from the hints of its windows, without reading them again.
  virtual std::optional<ComputerRunningApplicationFacts> runningApplication(std::int32_t processID,
                                                                            const platform::ApplicationWindowHints& hints) = 0;
};

}  // namespace wayfern

#pragma once
// The display the window server manages the target on, for the coordinator's tests: arranged by the
// test, able to fail.
#include <cstdint>
#include <expected>
#include <vector>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern::companion_presentation_testing {

class ArrangedManagedDisplay final : public WindowManagedDisplayProviding {
 public:
  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(WindowIdentity identity) override {
    managedDisplayQueries.push_back(identity);
    return managedDisplay;
  }

  // Display 1, the one of the single-display topology.
  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplay = 1;
  std::vector<WindowIdentity> managedDisplayQueries;
};

}  // namespace wayfern::companion_presentation_testing

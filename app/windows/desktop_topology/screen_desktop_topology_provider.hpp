#pragma once
// ScreenDesktopTopologyProvider: the window model's desktop topology, read afresh on every call from the
// desktop's screens and validated there (primary display at exactly (0, 0)). Main thread.
#include <memory>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "platform/desktop/display_screens.hpp"

namespace wayfern {

class ScreenDesktopTopologyProvider final : public DesktopTopologyProviding {
 public:
  explicit ScreenDesktopTopologyProvider(std::shared_ptr<platform::DisplayScreens> screens)
      : screens_(std::move(screens)) {}

  std::expected<DesktopTopology, DisplayTopologyError> currentTopology() override;

 private:
  std::shared_ptr<platform::DisplayScreens> screens_;
};

}  // namespace wayfern

#pragma once
// NSEventPointerLocationSource: where the pointer is now, in bottom-left global coordinates. Main
// executor only.
#include <memory>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "platform/desktop/pointer_monitor.hpp"

namespace wayfern {

class NSEventPointerLocationSource final : public PointerLocationSource {
 public:
  explicit NSEventPointerLocationSource(std::shared_ptr<platform::PointerMonitor> monitor)
      : monitor_(std::move(monitor)) {}

  PointerLocationSnapshot currentPointerLocation() override;

 private:
  std::shared_ptr<platform::PointerMonitor> monitor_;
};

}  // namespace wayfern

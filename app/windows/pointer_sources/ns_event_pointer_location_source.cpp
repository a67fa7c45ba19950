#include "app/windows/pointer_sources/ns_event_pointer_location_source.hpp"

#include <chrono>

namespace wayfern {

PointerLocationSnapshot NSEventPointerLocationSource::currentPointerLocation() {
  const auto location = monitor_->mouseLocation();
  return {AppKitGlobalPoint{{location.x, location.y}},
          WindowEvidence::fresh(WindowEvidenceSource::pointerLocation, WindowEvidenceReliability::authoritative,
                                std::chrono::system_clock::now())};
}

}  // namespace wayfern

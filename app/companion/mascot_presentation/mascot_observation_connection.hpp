#pragma once
// Names one observation of a resolved target, so that callbacks of an observation that has since been
// replaced are recognised, and the kinds of callback an observation makes.
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct MascotObservationConnectionID {
  foundation::Uuid rawValue;  // fresh for every observation

  static MascotObservationConnectionID random() { return {foundation::Uuid::random()}; }
  friend bool operator==(const MascotObservationConnectionID&, const MascotObservationConnectionID&) = default;
};

FOUNDATION_NAMED_ENUM(MascotObservationCallbackKind, event, startupFailure, streamEnd);

}  // namespace wayfern

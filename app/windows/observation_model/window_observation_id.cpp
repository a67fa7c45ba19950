#include "app/windows/observation_model/window_observation_id.hpp"

namespace wayfern {

foundation::Json toJSON(const WindowObservationID& id) {
  return foundation::JsonObjectWriter().set("rawValue", id.rawValue).done();
}

foundation::Decoded<WindowObservationID> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<WindowObservationID>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(rawValue, reader.required<foundation::Uuid>("rawValue"));
  return WindowObservationID{rawValue};
}

}  // namespace wayfern

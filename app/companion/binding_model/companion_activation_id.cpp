#include "app/companion/binding_model/companion_activation_id.hpp"

namespace wayfern {

foundation::Json toJSON(const CompanionActivationID& id) {
  return foundation::JsonObjectWriter().set("rawValue", id.rawValue).done();
}

foundation::Decoded<CompanionActivationID> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<CompanionActivationID>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(uuid, reader.required<foundation::Uuid>("rawValue"));
  return CompanionActivationID{uuid};
}

}  // namespace wayfern

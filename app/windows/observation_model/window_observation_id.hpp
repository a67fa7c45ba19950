#pragma once
// Names one observation run (one run of one window observation controller); every snapshot and token of
// the run carries it.
#include <cstddef>
#include <functional>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct WindowObservationID : foundation::TypedID<WindowObservationID, foundation::Uuid> {
  static WindowObservationID random() { return {foundation::Uuid::random()}; }
};

// {"rawValue": the UUID in upper case}; kept in the thread-window binding file. Reading takes the
// UUID's text in either case, as a UUID text is read everywhere else.
foundation::Json toJSON(const WindowObservationID& id);
foundation::Decoded<WindowObservationID> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<WindowObservationID>);

}  // namespace wayfern

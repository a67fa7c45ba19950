#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

foundation::Json toJSON(const WindowIdentity& identity) {
  return foundation::JsonObjectWriter()
      .set("windowID", std::uint64_t{identity.windowID})
      .set("processID", std::int64_t{identity.processID})
      .done();
}

foundation::Decoded<WindowIdentity> fromJSON(const foundation::Json& json, foundation::JsonTag<WindowIdentity>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(windowID, reader.required<std::uint32_t>("windowID"));
  FOUNDATION_TRY(processID, reader.required<std::int32_t>("processID"));
  return WindowIdentity{windowID, processID};
}

}  // namespace wayfern

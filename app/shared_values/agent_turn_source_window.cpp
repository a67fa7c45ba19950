#include "app/shared_values/agent_turn_source_window.hpp"

namespace wayfern {

foundation::Json toJSON(const AgentTurnSourceWindow& window) {
  return foundation::JsonObjectWriter()
      .set("windowID", std::int64_t{window.windowID})
      .set("applicationDisplayName", window.applicationDisplayName)
      .set("bundleIdentifier", window.bundleIdentifier)
      .done();
}

foundation::Decoded<AgentTurnSourceWindow> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<AgentTurnSourceWindow>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(windowID, reader.required<std::uint32_t>("windowID"));
  FOUNDATION_TRY(applicationDisplayName, reader.required<std::string>("applicationDisplayName"));
  FOUNDATION_TRY(bundleIdentifier, reader.required<std::string>("bundleIdentifier"));
  return AgentTurnSourceWindow{windowID, std::move(applicationDisplayName), std::move(bundleIdentifier)};
}

}  // namespace wayfern

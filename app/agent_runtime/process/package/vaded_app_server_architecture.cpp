#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {

std::string_view rawValue(VadedAppServerArchitecture architecture) {
  return foundation::caseName(architecture);
}

std::optional<VadedAppServerArchitecture> vadedAppServerArchitecture(std::string_view text) {
  return foundation::caseFromName<VadedAppServerArchitecture>(text);
}

foundation::Json toJSON(VadedAppServerArchitecture architecture) {
  return foundation::Json(std::string(rawValue(architecture)));
}

foundation::Decoded<VadedAppServerArchitecture> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<VadedAppServerArchitecture>) {
  return foundation::decodeStringEnum<VadedAppServerArchitecture>(json, "VadedAppServerArchitecture");
}

}  // namespace wayfern

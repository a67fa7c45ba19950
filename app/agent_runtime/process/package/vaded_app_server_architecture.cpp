#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<VadedAppServerArchitecture, 2> kRawValues = {{
    {VadedAppServerArchitecture::arm64, "arm64"},
    {VadedAppServerArchitecture::x86_64, "x86_64"},
}};

}  // namespace

std::string_view rawValue(VadedAppServerArchitecture architecture) {
  return foundation::enumToString(kRawValues, architecture);
}

std::optional<VadedAppServerArchitecture> vadedAppServerArchitecture(std::string_view text) {
  return foundation::enumFromString(kRawValues, text);
}

foundation::Json toJSON(VadedAppServerArchitecture architecture) {
  return foundation::Json(std::string(rawValue(architecture)));
}

foundation::Decoded<VadedAppServerArchitecture> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<VadedAppServerArchitecture>) {
  return foundation::decodeStringEnum(json, kRawValues, "VadedAppServerArchitecture");
}

}  // namespace wayfern

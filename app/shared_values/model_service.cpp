#include "app/shared_values/model_service.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {

std::string_view rawValue(ModelService service) { return foundation::caseName(service); }

foundation::Json toJSON(ModelService service) { return foundation::Json(std::string(rawValue(service))); }

foundation::Decoded<ModelService> fromJSON(const foundation::Json& json, foundation::JsonTag<ModelService>) {
  return foundation::decodeStringEnum<ModelService>(json, "ModelService");
}

}  // namespace wayfern

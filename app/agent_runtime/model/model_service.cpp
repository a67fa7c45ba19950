#include "app/agent_runtime/model/model_service.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<ModelService, 2> kServiceTexts{{
    {ModelService::corvane, "corvane"},
    {ModelService::vodidud, "vodidud"},
}};

}  // namespace

std::string_view rawValue(ModelService service) { return foundation::enumToString(kServiceTexts, service); }

foundation::Json toJSON(ModelService service) { return foundation::Json(std::string(rawValue(service))); }

foundation::Decoded<ModelService> fromJSON(const foundation::Json& json, foundation::JsonTag<ModelService>) {
  return foundation::decodeStringEnum(json, kServiceTexts, "ModelService");
}

}  // namespace wayfern

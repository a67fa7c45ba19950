#include <cstdint>

#include "app/agent_tools/web_research/request/web_research_run_request.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kMaximumArrayElements = 32;
constexpr std::size_t kMaximumStringBytes = 8'192;
constexpr std::int64_t kMaximumInteger = 1'000'000;

using SchemaFailure = std::optional<WebResearchRunRequest::Failure>;

SchemaFailure rejected(const std::string& path) { return WebResearchRunRequest::Failure{path}; }

SchemaFailure validateObject(const foundation::Json& value, const foundation::Json& schema, const std::string& path) {
  const auto* members = value.ifObject();
  if (!members) return rejected(path);
  const auto* propertiesValue = schema.find("properties");
  const auto* properties = propertiesValue ? propertiesValue->ifObject() : nullptr;
  for (const auto& [name, member] : *members) {
    if (!properties || !properties->contains(name)) return rejected(path + "." + name);
  }
  if (const auto* required = schema.find("required"); required && required->ifArray()) {
    for (const auto& name : *required->ifArray()) {
      if (const auto* text = name.ifString(); text && !members->contains(*text)) return rejected(path + "." + *text);
    }
  }
  for (const auto& [name, member] : *members) {
    if (auto failure = WebResearchRunRequest::validateSchema(member, properties->at(name), path + "." + name)) {
      return failure;
    }
  }
  return std::nullopt;
}

SchemaFailure validateArray(const foundation::Json& value, const foundation::Json& schema, const std::string& path) {
  const auto* elements = value.ifArray();
  const auto* items = schema.find("items");
  if (!elements || elements->size() > kMaximumArrayElements || !items) return rejected(path);
  for (std::size_t index = 0; index < elements->size(); ++index) {
    const auto elementPath = path + "[" + std::to_string(index) + "]";
    if (auto failure = WebResearchRunRequest::validateSchema((*elements)[index], *items, elementPath)) return failure;
  }
  return std::nullopt;
}

SchemaFailure validateString(const foundation::Json& value, const foundation::Json& schema, const std::string& path) {
  const auto* text = value.ifString();
  if (!text || text->size() > kMaximumStringBytes) return rejected(path);
  const auto* choices = schema.find("enum");
  if (!choices) return std::nullopt;
  const auto* list = choices->ifArray();
  if (!list) return rejected(path);
  for (const auto& choice : *list) {
    if (const auto* choiceText = choice.ifString(); choiceText && *choiceText == *text) return std::nullopt;
  }
  return rejected(path);
}

// Only integers as written: a fraction, an exponent or a value beyond 64 signed bits is not one.
SchemaFailure validateInteger(const foundation::Json& value, const std::string& path) {
  const auto* integer = value.ifInteger();
  if (!integer || *integer < 0 || *integer > kMaximumInteger) return rejected(path);
  return std::nullopt;
}

}  // namespace

std::optional<WebResearchRunRequest::Failure> WebResearchRunRequest::validateSchema(const foundation::Json& value,
                                                                                   const foundation::Json& schema,
                                                                                   const std::string& path) {
  const auto* type = schema.findString("type");
  if (!type) return rejected(path);
  if (*type == "object") return validateObject(value, schema, path);
  if (*type == "array") return validateArray(value, schema, path);
  if (*type == "string") return validateString(value, schema, path);
  if (*type == "integer") return validateInteger(value, path);
  return rejected(path);
}

}  // namespace wayfern

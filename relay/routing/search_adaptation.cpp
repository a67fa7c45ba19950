#include "relay/routing/search_adaptation.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <optional>

#include "relay/body/json_object.hpp"
#include "relay/routing/header_list.hpp"

namespace relay {
namespace {

namespace json = boost::json;

constexpr std::string_view kProductionSearchPolicy = R"({
  "version": 1,
  "environment": "production",
  "routes": {
    "deepseek-flash": false,
    "nlm-6-astra": true,
    "nlm-6-luna": true,
    "nlm-5.6-sol": true,
    "nlm-5.6-luna": true
  }
}
)";

const json::value* memberIgnoringCase(const json::object& object, std::string_view name) {
  const json::value* found = nullptr;
  for (const auto& member : object) {
    if (equalsIgnoringASCIICase(member.key(), name)) found = &member.value();
  }
  return found;
}

// The policy's native-search flag for a route: nothing for an unknown route, a failure for a bad document.
std::expected<std::optional<bool>, std::string> routeSearchesNatively(std::string_view policyDocument,
                                                                      std::string_view route,
                                                                      std::string_view expectedEnvironment) {
  const std::string invalid = "searchPolicyInvalid";
  boost::system::error_code error;
  const json::value policy = json::parse(policyDocument, error);
  if (error || !policy.is_object()) return std::unexpected(invalid);
  const auto& object = policy.get_object();
  const auto* version = memberIgnoringCase(object, "version");
  const auto* environment = memberIgnoringCase(object, "environment");
  const auto* routes = memberIgnoringCase(object, "routes");
  if (version == nullptr || !version->is_int64() || version->get_int64() != 1) return std::unexpected(invalid);
  if (environment == nullptr || !environment->is_string() || environment->get_string() != expectedEnvironment) {
    return std::unexpected(invalid);
  }
  if (routes == nullptr || routes->is_null()) return std::optional<bool>();
  if (!routes->is_object()) return std::unexpected(invalid);
  std::optional<bool> native;
  for (const auto& entry : routes->get_object()) {
    if (!entry.value().is_bool()) return std::unexpected(invalid);
    if (entry.key() == route) native = entry.value().get_bool();
  }
  return native;
}

bool valueRequiresNativeSearch(const json::value& value) {
  if (const auto* object = value.if_object()) {
    if (const auto* type = object->if_contains("type"); type && type->is_string() && type->get_string() == "web_search") {
      return true;
    }
    for (const auto& member : *object) {
      if (valueRequiresNativeSearch(member.value())) return true;
    }
    return false;
  }
  if (const auto* array = value.if_array()) {
    for (const auto& element : *array) {
      if (valueRequiresNativeSearch(element)) return true;
    }
  }
  return false;
}

// A null array reads as an empty one.
std::optional<std::vector<std::string_view>> arrayOrNull(std::string_view raw) {
  if (raw == "null") return std::vector<std::string_view>();
  return rawArrayElements(raw);
}

}  // namespace

std::string_view productionSearchPolicy() { return kProductionSearchPolicy; }

bool requiresNativeSearch(std::string_view rawToolChoice) {
  json::parse_options options;
  options.max_depth = 1024;
  boost::system::error_code error;
  const json::value choice = json::parse(rawToolChoice, error, {}, options);
  if (error) return true;
  return valueRequiresNativeSearch(choice);
}

std::expected<std::string, std::string> adaptSearchRequestWithPolicy(std::string_view body, std::string_view route,
                                                                     std::string_view policyDocument,
                                                                     std::string_view expectedEnvironment) {
  auto request = JsonObject::parse(body);
  if (!request) return std::unexpected("searchRequestInvalid");
  const auto rawTools = request->raw("tools");
  if (!rawTools) return std::string(body);
  const auto tools = arrayOrNull(*rawTools);
  if (!tools) return std::unexpected("searchToolsInvalid");
  bool hasNativeSearch = false;
  bool dynamicSearchDeclared = false;
  std::string remaining = "[";
  for (const auto tool : *tools) {
    auto toolObject = JsonObject::parse(tool);
    if (!toolObject) return std::unexpected("searchToolInvalid");
    const std::string type = toolObject->stringField("type");
    if (type == "web_search") {
      hasNativeSearch = true;
      continue;
    }
    if (remaining.size() > 1) remaining += ',';
    remaining += tool;
    if (type != "namespace" || toolObject->stringField("name") != "corvane_talvo_web") continue;
    const auto nested = arrayOrNull(toolObject->raw("tools").value_or("null"));
    if (!nested) return std::unexpected("dynamicSearchInvalid");
    for (const auto element : *nested) {
      const auto function = JsonObject::parse(element);
      if (function && function->stringField("type") == "function" && function->stringField("name") == "run") {
        dynamicSearchDeclared = true;
      }
    }
  }
  remaining += ']';
  if (!hasNativeSearch) return std::string(body);
  const auto native = routeSearchesNatively(policyDocument, route, expectedEnvironment);
  if (!native) return std::unexpected(native.error());
  if (!native->has_value()) return std::unexpected("searchModelCapabilityUnknown");
  if (**native) return std::string(body);
  if (const auto choice = request->raw("tool_choice"); choice && requiresNativeSearch(*choice)) {
    return std::unexpected("nativeSearchChoiceUnsupported");
  }
  if (!dynamicSearchDeclared) return std::unexpected("dynamicSearchDeclarationMissing");
  request->putRaw("tools", std::move(remaining));
  return request->encode();
}

}  // namespace relay

#pragma once
// Facts derived from a model's request name alone: the model that stands for its compaction family,
// and the set of models offered the tool-discovery tool.
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace wayfern {

// The representative of a request name's compaction family; a name outside every family stands for itself.
std::string compactionFamilyModelID(std::string_view requestName);
// The representative among the DovuVE-served families, or nothing.
std::optional<std::string> dovuVECompactionFamilyModelID(std::string_view requestName);

// The production model router's base URL, a setting of the build (CT_MODEL_ROUTER_BASE_URL).
std::string_view productionModelRouterBaseURL();
// The five tool-discovery models when `serviceBaseURL` is exactly the production model router's base
// URL; the empty set otherwise, also without a URL.
std::set<std::string> corvaneToolDiscoveryModels(const std::optional<std::string>& serviceBaseURL);

}  // namespace wayfern

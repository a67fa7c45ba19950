#include "app/model_catalog/corvane_model_families.hpp"

#include <algorithm>
#include <array>

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 7> kDovuVEServedFamily{
    "dovuve/nlm-6-astra", "dovuve/nlm-6.1-sol",   "dovuve/nlm-6-sol",   "dovuve/nlm-6-luna",
    "dovuve/nlm-5.6-sol", "dovuve/nlm-5.6-terra", "dovuve/nlm-5.6-luna"};
constexpr std::array<std::string_view, 6> kDirectFamily{"nlm-6-astra", "nlm-6.1-sol", "nlm-6-sol",
                                                        "nlm-6-luna",  "nlm-5.6-sol", "nlm-5.6-luna"};
constexpr std::array<std::string_view, 2> kAWSNewerModels{"aws/nlm-6.2-astra", "aws/nlm-6.2-sol"};
constexpr std::array<std::string_view, 2> kNewerModels{"nlm-6.2-astra", "nlm-6.2-sol"};

constexpr std::string_view kAWSRepresentative = "aws/nlm-6-luna";
constexpr std::string_view kDirectRepresentative = "nlm-6-luna";

constexpr std::array<std::string_view, 5> kToolDiscoveryModels{"deepseek-flash", "nlm-6-astra", "nlm-6-luna",
                                                               "nlm-5.6-sol", "nlm-5.6-luna"};

template <std::size_t N>
bool lists(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<std::string> dovuVECompactionFamilyModelID(std::string_view requestName) {
  if (lists(kDovuVEServedFamily, requestName)) return std::string(kAWSRepresentative);
  if (lists(kDirectFamily, requestName)) return std::string(kDirectRepresentative);
  return std::nullopt;
}

std::string compactionFamilyModelID(std::string_view requestName) {
  if (lists(kAWSNewerModels, requestName)) return std::string(kAWSRepresentative);
  if (lists(kNewerModels, requestName)) return std::string(kDirectRepresentative);
  if (auto representative = dovuVECompactionFamilyModelID(requestName)) return std::move(*representative);
  return std::string(requestName);
}

std::string_view productionModelRouterBaseURL() { return CT_MODEL_ROUTER_BASE_URL; }

std::set<std::string> corvaneToolDiscoveryModels(const std::optional<std::string>& serviceBaseURL) {
  // Only the production router serves the discovery tool; any other URL, even a spelling of the same
  // one with a path or trailing slash, gets none.
  if (!serviceBaseURL || *serviceBaseURL != productionModelRouterBaseURL()) return {};
  return {kToolDiscoveryModels.begin(), kToolDiscoveryModels.end()};
}

}  // namespace wayfern

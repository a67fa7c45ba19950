#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"

#include <array>
#include <initializer_list>
#include <string>

#include "foundation/json/string_enum.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Category = CorvaneTalvoTelemetryFailureCategory;

constexpr foundation::StringEnumTable<Category, 16> kCategoryRawValues{{
    {Category::authentication, "authentication"},
    {Category::browserConnection, "browser_connection"},
    {Category::cancelled, "cancelled"},
    {Category::network, "network"},
    {Category::permission, "permission"},
    {Category::protocol, "protocol"},
    {Category::provider, "provider"},
    {Category::quota, "quota"},
    {Category::relay, "relay"},
    {Category::resultUnknown, "result_unknown"},
    {Category::runtime, "runtime"},
    {Category::settings, "settings"},
    {Category::targetChanged, "target_changed"},
    {Category::timeout, "timeout"},
    {Category::unavailable, "unavailable"},
    {Category::unknown, "unknown"},
}};

struct KeywordRow {
  std::initializer_list<std::string_view> keywords;
  Category category;
};

// Searched in this order; the first keyword found decides.
const std::array<KeywordRow, 15> kKeywordRows{{
    {{"cancel", "interrupt"}, Category::cancelled},
    {{"unknown", "uncertain"}, Category::resultUnknown},
    {{"timeout", "timedout", "deadline"}, Category::timeout},
    {{"auth", "credential", "signin", "login"}, Category::authentication},
    {{"quota", "ratelimit", "usage"}, Category::quota},
    {{"relay", "synchronization"}, Category::relay},
    {{"browser", "chrome", "extension"}, Category::browserConnection},
    {{"permission", "denied", "approval"}, Category::permission},
    {{"target", "surfacechanged", "windowchanged"}, Category::targetChanged},
    {{"network", "connection", "transport"}, Category::network},
    {{"provider", "service", "modelaccess"}, Category::provider},
    {{"runtime", "thread", "turn"}, Category::runtime},
    {{"settings", "preference", "conflict", "overridden"}, Category::settings},
    {{"protocol", "invalid", "decod"}, Category::protocol},
    {{"unavailable", "missing", "notfound"}, Category::unavailable},
}};

}  // namespace

std::string_view telemetryFailureCategoryValue(Category category) {
  return foundation::enumToString(kCategoryRawValues, category);
}

std::optional<Category> telemetryFailureCategoryFromRawValue(std::string_view rawValue) {
  return foundation::enumFromString(kCategoryRawValues, rawValue);
}

Category classifyTelemetryFailure(std::string_view failureText) {
  const std::string text = foundation::text::lowercased(failureText);
  if (auto exact = telemetryFailureCategoryFromRawValue(text)) return *exact;
  for (const auto& row : kKeywordRows) {
    for (const std::string_view keyword : row.keywords) {
      if (text.find(keyword) != std::string::npos) return row.category;
    }
  }
  return Category::unknown;
}

}  // namespace wayfern

#include "app/shared_values/chrome_distributions/corvane_zurirevi_chrome_distribution.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<CorvaneZurireviChromeDistribution, 2> kRawValues = {{
    {CorvaneZurireviChromeDistribution::stable, "google-chrome-stable"},
    {CorvaneZurireviChromeDistribution::chromeForTesting, "chrome-for-testing"},
}};

}  // namespace

std::string_view rawValue(CorvaneZurireviChromeDistribution distribution) {
  return foundation::enumToString(kRawValues, distribution);
}

std::optional<CorvaneZurireviChromeDistribution> chromeDistributionFromRawValue(std::string_view text) {
  return foundation::enumFromString(kRawValues, text);
}

foundation::Json toJSON(CorvaneZurireviChromeDistribution distribution) {
  return foundation::Json(rawValue(distribution));
}

foundation::Decoded<CorvaneZurireviChromeDistribution> fromJSON(
    const foundation::Json& json, foundation::JsonTag<CorvaneZurireviChromeDistribution>) {
  return foundation::decodeStringEnum(json, kRawValues, "CorvaneZurireviChromeDistribution");
}

}  // namespace wayfern

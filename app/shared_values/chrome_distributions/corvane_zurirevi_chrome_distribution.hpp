#pragma once
// The Chrome distributions the browser integration serves, in the order every list of them follows.
// Each is stored as its raw string.
#include <array>
#include <optional>
#include <string_view>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

enum class CorvaneZurireviChromeDistribution { stable, chromeForTesting };

inline constexpr std::array<CorvaneZurireviChromeDistribution, 2> kCorvaneZurireviChromeDistributions = {
    CorvaneZurireviChromeDistribution::stable, CorvaneZurireviChromeDistribution::chromeForTesting};

// "google-chrome-stable" or "chrome-for-testing".
std::string_view rawValue(CorvaneZurireviChromeDistribution distribution);
std::optional<CorvaneZurireviChromeDistribution> chromeDistributionFromRawValue(std::string_view text);

foundation::Json toJSON(CorvaneZurireviChromeDistribution distribution);
foundation::Decoded<CorvaneZurireviChromeDistribution> fromJSON(
    const foundation::Json& json, foundation::JsonTag<CorvaneZurireviChromeDistribution>);

}  // namespace wayfern

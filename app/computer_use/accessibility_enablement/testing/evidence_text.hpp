#pragma once
// Preparation evidence as JSON text, for comparisons that print what differs.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

inline std::string evidenceText(const std::optional<foundation::Json>& evidence) {
  return evidence ? foundation::writeJson(*evidence).value_or("unwritable") : "none";
}

// The compatibility assertion's evidence of an outcome that names its method.
inline std::string assertionEvidenceText(std::string_view status, bool changed = false) {
  foundation::JsonObject members{{"status", std::string(status)}, {"method", "voiceOverCompatibilityAssertion"}};
  if (changed) members.emplace("changed", true);
  return evidenceText(foundation::Json(std::move(members)));
}

}  // namespace wayfern::testing

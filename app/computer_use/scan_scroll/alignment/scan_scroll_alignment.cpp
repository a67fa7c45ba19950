#include "app/computer_use/scan_scroll/alignment/scan_scroll_alignment.hpp"

namespace wayfern {

foundation::Json MacOSComputerScanScrollAlignment::jsonValue() const {
  foundation::JsonObject object;
  object["method"] = method;
  object["visualRegistrationStatus"] = !visualApplicable ? "notApplicable" : visualTranslation ? "verified" : "unverified";
  const std::pair<const char*, const std::optional<double>*> numbers[] = {
      {"verifiedSeamYInCurrent", &verifiedSeamY}, {"interiorDisplacementY", &displacementTranslation},
      {"textTranslationY", &textTranslation},     {"visualTranslationY", &visualTranslation},
      {"visionCandidateY", &nativeTranslation},   {"meanPixelError", &pixelError},
      {"changedPixelFraction", &changedFraction},
  };
  for (const auto& [key, value] : numbers) {
    if (*value) object[key] = **value;
  }
  if (reason) object["reason"] = *reason;
  if (!diagnostics.empty()) object["diagnostics"] = diagnostics;
  if (!verifiedLinePairs.empty()) {
    foundation::JsonArray pairs;
    for (const auto& [line, previousLine] : verifiedLinePairs) {
      pairs.push_back(foundation::JsonObject{{"line", line}, {"previousLine", previousLine}});
    }
    object["pixelVerifiedLinePairs"] = std::move(pairs);
  }
  return object;
}

}  // namespace wayfern

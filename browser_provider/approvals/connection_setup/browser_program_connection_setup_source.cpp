#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_source.hpp"

#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"

namespace browser_provider {

namespace {

using Evidence = BrowserProgramConnectionSetupPageEvidence;

bool hasBoundedTexts(std::string_view title, std::string_view url) {
  return title.size() <= Evidence::kMaximumTextBytes && !url.empty() && url.size() <= Evidence::kMaximumTextBytes;
}

}  // namespace

std::optional<Evidence> Evidence::fromTurnSource(const BrowserCompanionTurnSource& source) {
  if (!source.chromeWindowEvidence) return std::nullopt;
  const auto& observed = *source.chromeWindowEvidence;
  const auto* status = observed.findString("status");
  const auto* title = observed.findString("title");
  const auto* url = observed.findString("url");
  if (!status || *status != "observed" || !title || !url || !hasBoundedTexts(*title, *url)) return std::nullopt;
  return Evidence{.source = {.activationID = source.activationID,
                             .bundleIdentifier = source.bundleIdentifier,
                             .nativeWindowID = source.nativeWindowID,
                             .processIdentifier = source.processIdentifier},
                  .title = *title,
                  .url = *url};
}

std::optional<Evidence> Evidence::matchingSource(const std::optional<Evidence>& evidence,
                                                 const std::optional<BrowserProgramConnectionSetupSource>& source) {
  if (!evidence || !source || evidence->source != *source || !hasBoundedTexts(evidence->title, evidence->url)) {
    return std::nullopt;
  }
  return evidence;
}

BrowserProgramJSONValue Evidence::jsonValue() const {
  return foundation::JsonObject{{"status", "observed"},
                                {"observationSource", "nativeWindowMetadata"},
                                {"nativeWindowId", static_cast<std::uint64_t>(source.nativeWindowID)},
                                {"windowTitle", title},
                                {"url", url},
                                {"tabIdentityVerified", false}};
}

}  // namespace browser_provider

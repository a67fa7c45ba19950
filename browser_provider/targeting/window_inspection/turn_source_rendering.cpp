#include "browser_provider/targeting/window_inspection/turn_source_rendering.hpp"

#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

std::optional<std::int64_t> exactInteger(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return *integer;
  if (const auto* unsignedInteger = value->ifUnsignedInteger();
      unsignedInteger != nullptr && *unsignedInteger <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(*unsignedInteger);
  }
  return std::nullopt;
}

}  // namespace

BrowserProgramJSONValue browserCompanionTurnSourceJSON(const BrowserCompanionTurnSource& source) {
  foundation::JsonObject object{
      {"kind", source.sourceKind},
      {"application", source.applicationDisplayName},
      {"bundleIdentifier", source.bundleIdentifier},
      {"processId", source.processIdentifier},
      {"windowMetadata",
       source.chromeWindowEvidence ? foundation::Json(*source.chromeWindowEvidence) : foundation::Json()},
      {"nativeWindowId", static_cast<std::uint64_t>(source.nativeWindowID)}};
  if (source.connectionPreparation) object.emplace("connectionPreparation", *source.connectionPreparation);
  return foundation::Json(std::move(object));
}

std::optional<std::string> retainedRegistrationID(const BrowserCompanionTurnSource& source, bool observedOnly) {
  if (!source.chromeWindowEvidence) return std::nullopt;
  const auto* retained = source.chromeWindowEvidence->find("retainedObservation");
  if (retained == nullptr || retained->ifObject() == nullptr) return std::nullopt;
  const auto* status = retained->findString("status");
  const bool statusAccepted = status != nullptr && (*status == "observed" || (!observedOnly && *status == "retained"));
  const bool sameWindow = exactInteger(retained->find("nativeWindowId")) == std::int64_t{source.nativeWindowID};
  const bool sameProcess = exactInteger(retained->find("processId")) == std::int64_t{source.processIdentifier};
  const auto* registration = retained->findString("registrationId");
  if (!statusAccepted || !sameWindow || !sameProcess || registration == nullptr) return std::nullopt;
  const auto parsed = foundation::Uuid::parse(*registration);
  if (!parsed) return std::nullopt;
  return parsed->lowercaseText();
}

}  // namespace browser_provider

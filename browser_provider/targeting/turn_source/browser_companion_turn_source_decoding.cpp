#include "browser_provider/targeting/turn_source/browser_companion_turn_source_decoding.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/text/validated_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserTurnSourceContextClientFailure;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kListLimit = 128;

Failure invalid() { return Failure::plain(Failure::Plain::responseInvalid); }

// An integer case within [minimum, maximum]; a double never counts, even without a fraction.
std::optional<std::int64_t> integerIn(const Json* value, std::int64_t minimum, std::int64_t maximum) {
  // An unsigned value is stored as such only above 2^63 - 1: out of every range here.
  if (value == nullptr || value->ifInteger() == nullptr) return std::nullopt;
  const auto number = *value->ifInteger();
  if (number < minimum || number > maximum) return std::nullopt;
  return number;
}

std::optional<std::uint64_t> unsignedAtLeast(const Json* value, std::uint64_t minimum) {
  if (value == nullptr) return std::nullopt;
  if (const auto* u = value->ifUnsignedInteger()) return *u >= minimum ? std::optional(*u) : std::nullopt;
  if (const auto* i = value->ifInteger(); i && *i >= 0 && static_cast<std::uint64_t>(*i) >= minimum) {
    return static_cast<std::uint64_t>(*i);
  }
  return std::nullopt;
}

std::optional<double> numberOf(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* d = value->ifNumber()) return *d;
  if (const auto* i = value->ifInteger()) return static_cast<double>(*i);
  if (const auto* u = value->ifUnsignedInteger()) return static_cast<double>(*u);
  return std::nullopt;
}

const std::string* textOf(const Json* value) { return value ? value->ifString() : nullptr; }

bool textWithin(const Json* value, std::size_t minimum, std::size_t maximum) {
  const auto* text = textOf(value);
  return text && text->size() >= minimum && text->size() <= maximum;
}

bool isBoolean(const Json* value) { return value && value->ifBool(); }

bool isUuidText(const Json* value) {
  const auto* text = textOf(value);
  return text && foundation::Uuid::parse(*text);
}

bool hasExactly(const JsonObject& object, std::initializer_list<std::string_view> names) {
  if (object.size() != names.size()) return false;
  return std::ranges::all_of(names, [&](std::string_view name) { return object.contains(name); });
}

bool onlyAmong(const JsonObject& object, std::initializer_list<std::string_view> names) {
  return std::ranges::all_of(object, [&](const auto& member) {
    return std::ranges::find(names, std::string_view(member.first)) != names.end();
  });
}

// The members left once the optional ones are set aside.
JsonObject without(const JsonObject& object, std::initializer_list<std::string_view> optional) {
  JsonObject core = object;
  for (const auto name : optional) {
    if (const auto found = core.find(name); found != core.end()) core.erase(found);
  }
  return core;
}

bool isOneOf(const Json* value, std::span<const std::string_view> texts) {
  const auto* text = textOf(value);
  return text && std::ranges::find(texts, std::string_view(*text)) != texts.end();
}

bool isOneOf(const Json* value, std::initializer_list<std::string_view> texts) {
  return isOneOf(value, std::span(texts.begin(), texts.size()));
}

constexpr std::array<std::string_view, 12> kUnavailableEvidenceStatuses = {
    "accessibilityUnavailable",
    "accessibilityWindowResourceLimit",
    "sourceWindowAccessibilityAmbiguous",
    "sourceWindowNotInAccessibilityInventory",
    "accessibilityWindowEnumerationIncomplete",
    "sourceWindowMetadataUnavailable",
    "windowMetadataTooLarge",
    "sourceWindowChanged",
    "windowMetadataExceedsContextFrameBudget",
    "windowObservationTimedOut",
    "windowIdentityUnavailable",
    "sourceWindowUnavailable",
};

constexpr std::array<std::string_view, 9> kDiagnosticReasons = {
    "nativeGeometryInventoryUnavailable",
    "nativeGeometryGroupChanged",
    "geometryGroupObservationIncomplete",
    "windowURLUnavailable",
    "duplicateWindowURL",
    "urlAttributeReadsOmittedForFrameBudget",
    "diagnosticWindowIDsOmittedForFrameBudget",
    "geometryGroupOmittedForFrameBudget",
    "diagnosticWindowIDsTruncated",
};

template <typename Rule>
bool isBoundedArray(const Json* value, std::size_t minimum, std::size_t maximum, Rule rule) {
  const auto* array = value ? value->ifArray() : nullptr;
  return array && array->size() >= minimum && array->size() <= maximum && std::ranges::all_of(*array, rule);
}

bool isWindowIDList(const Json* value) {
  return isBoundedArray(value, 0, kListLimit, [](const Json& id) { return integerIn(&id, 1, kUInt32Max).has_value(); });
}

bool isURLReadEntry(const Json& entry) {
  const auto* object = entry.ifObject();
  return object && hasExactly(*object, {"attribute", "errorCode", "empty"}) &&
         isOneOf(entry.find("attribute"), {"AXURL", "AXDocument"}) &&
         integerIn(entry.find("errorCode"), kInt32Min, kInt32Max) && isBoolean(entry.find("empty"));
}

bool isURLReadRecord(const Json& record) {
  const auto* object = record.ifObject();
  return object && hasExactly(*object, {"nativeWindowID", "reads"}) &&
         integerIn(record.find("nativeWindowID"), 0, kUInt32Max) &&
         isBoundedArray(record.find("reads"), 1, 2, isURLReadEntry);
}

bool isWindowIdentifierRead(const Json& record) {
  const auto* object = record.ifObject();
  if (!object || object->size() != 2 || !integerIn(record.find("index"), 0, 127)) return false;
  if (const auto* id = record.find("nativeWindowID")) return integerIn(id, 0, kUInt32Max).has_value();
  if (const auto* code = record.find("timeoutErrorCode")) return integerIn(code, kInt32Min, kInt32Max).has_value();
  return textWithin(record.find("failure"), 1, 1024);
}

bool isFiniteNonNegative(const Json* value) {
  const auto number = numberOf(value);
  return number && std::isfinite(*number) && *number >= 0;  // -0.0 compares equal to 0
}

bool isBounds(const Json* value) {
  const auto* object = value ? value->ifObject() : nullptr;
  if (!object || !hasExactly(*object, {"left", "top", "width", "height"})) return false;
  for (const auto name : {"left", "top", "width", "height"}) {
    const auto number = numberOf(value->find(name));
    if (!number || !std::isfinite(*number)) return false;
  }
  return *numberOf(value->find("width")) > 0 && *numberOf(value->find("height")) > 0;
}

// A non-empty object with a text "status".
const std::string* statusOfObject(const Json& value) {
  const auto* object = value.ifObject();
  if (!object || object->empty()) return nullptr;
  return value.findString("status");
}

bool exactlyOneOf(const JsonObject& object, std::string_view a, std::string_view b) {
  return object.contains(a) != object.contains(b);
}

bool isEncodingWithin(const Json& value, std::size_t maximum) {
  const auto encoded = encodedData(value);
  return encoded && encoded->size() <= maximum;
}

}  // namespace

bool isBoundedIdentifierText(std::string_view text) { return foundation::text::obeysTextRule(text, 256); }

bool isValidNativeWindowObservation(const Json& value, std::uint32_t windowID, std::int32_t processID) {
  const auto* status = statusOfObject(value);
  if (!status) return false;
  const auto& object = *value.ifObject();
  if (*status != "observed") {
    return (*status == "sourceWindowUnavailable" || *status == "sourceWindowOwnerMismatch") && object.size() == 1;
  }
  for (const auto name : {"status", "nativeWindowID", "processID", "profileIdentityEstablished", "coordinateSpace",
                          "observedAt"}) {
    if (!object.contains(name)) return false;
  }
  if (!onlyAmong(object, {"status", "nativeWindowID", "processID", "profileIdentityEstablished", "coordinateSpace",
                          "observedAt", "layer", "title", "titleUnavailableReason", "bounds",
                          "geometryUnavailableReason"})) {
    return false;
  }
  const auto* established = value.find("profileIdentityEstablished");
  const auto* space = value.findString("coordinateSpace");
  if (integerIn(value.find("nativeWindowID"), 0, kUInt32Max) != std::optional<std::int64_t>(windowID) ||
      integerIn(value.find("processID"), kInt32Min, kInt32Max) != std::optional<std::int64_t>(processID) ||
      !established || !established->ifBool() || *established->ifBool() || !space ||
      *space != "windowServerGlobalTopLeft" || !isFiniteNonNegative(value.find("observedAt")) ||
      !exactlyOneOf(object, "title", "titleUnavailableReason") ||
      !exactlyOneOf(object, "bounds", "geometryUnavailableReason")) {
    return false;
  }
  if (const auto* layer = value.find("layer"); layer && !integerIn(layer, kInt32Min, kInt32Max)) return false;
  if (const auto* title = value.find("title"); title && !textWithin(title, 0, 4096)) return false;
  if (const auto* reason = value.find("titleUnavailableReason");
      reason &&
      !isOneOf(reason, {"windowTitleTooLarge", "windowTitleNotObserved", "windowTitleOmittedForFrameBudget"})) {
    return false;
  }
  if (const auto* reason = value.find("geometryUnavailableReason");
      reason && !isOneOf(reason, {"sourceWindowGeometryInvalid"})) {
    return false;
  }
  if (const auto* bounds = value.find("bounds"); bounds && !isBounds(bounds)) return false;
  return true;
}

bool isValidMappingDiagnostic(const Json& value, bool observed) {
  const auto* object = value.ifObject();
  if (!object) return false;
  if (!onlyAmong(*object, {"reasons", "axWindowCount", "identifiedAXWindowCount", "geometryGroupWindowCount",
                           "applicationTimeoutErrorCode", "windowsAttributeErrorCode", "enumerationComplete",
                           "windowIDListsTruncated", "missingObservationWindowIDs", "emptyURLWindowIDs",
                           "matchingURLWindowIDs", "urlAttributeReads", "windowIdentifierReads"})) {
    return false;
  }
  if (observed) {
    for (const auto name : {"reasons", "axWindowCount", "identifiedAXWindowCount", "geometryGroupWindowCount",
                            "missingObservationWindowIDs", "emptyURLWindowIDs", "matchingURLWindowIDs",
                            "urlAttributeReads"}) {
      if (!object->contains(name)) return false;
    }
  }
  const auto present = [&](std::string_view name) { return value.find(name); };
  const auto check = [&](std::string_view name, auto rule) {
    const auto* member = present(name);
    return member == nullptr || rule(member);
  };
  const auto count = [](const Json* member) { return integerIn(member, 0, kInt32Max).has_value(); };
  const auto code = [](const Json* member) { return integerIn(member, kInt32Min, kInt32Max).has_value(); };
  return check("reasons",
               [](const Json* member) {
                 return isBoundedArray(member, 0, kListLimit,
                                       [](const Json& reason) { return isOneOf(&reason, kDiagnosticReasons); });
               }) &&
         check("axWindowCount", count) && check("identifiedAXWindowCount", count) &&
         check("geometryGroupWindowCount", count) && check("applicationTimeoutErrorCode", code) &&
         check("windowsAttributeErrorCode", code) && check("enumerationComplete", isBoolean) &&
         check("windowIDListsTruncated", isBoolean) && check("missingObservationWindowIDs", isWindowIDList) &&
         check("emptyURLWindowIDs", isWindowIDList) && check("matchingURLWindowIDs", isWindowIDList) &&
         check("urlAttributeReads",
               [](const Json* member) { return isBoundedArray(member, 0, kListLimit, isURLReadRecord); }) &&
         check("windowIdentifierReads",
               [](const Json* member) { return isBoundedArray(member, 0, kListLimit, isWindowIdentifierRead); });
}

bool isValidRetainedObservation(const Json& value, std::uint32_t windowID, std::int32_t processID) {
  const auto* object = value.ifObject();
  if (!object) return false;
  const auto* statusText = value.findString("status");
  const std::string_view status = statusText ? std::string_view(*statusText) : std::string_view();
  if (status == "observed" || status == "retained") {
    return hasExactly(*object, {"status", "registrationId", "nativeWindowId", "processId"}) &&
           isUuidText(value.find("registrationId")) &&
           integerIn(value.find("nativeWindowId"), 0, kUInt32Max) == std::optional<std::int64_t>(windowID) &&
           integerIn(value.find("processId"), kInt32Min, kInt32Max) == std::optional<std::int64_t>(processID);
  }
  return hasExactly(*object, {"status", "reason"}) && status == "unavailable" &&
         textWithin(value.find("reason"), 1, 256);
}

bool isValidChromeWindowEvidence(const Json& value, std::uint32_t windowID, std::int32_t processID) {
  const auto* status = statusOfObject(value);
  if (!status) return false;
  const auto core = without(*value.ifObject(), {"nativeWindow", "mappingDiagnostic", "retainedObservation"});
  const bool observed = *status == "observed";
  if (observed) {
    const bool plain = hasExactly(core, {"status", "title", "url", "urlUniqueInProcess"});
    const bool grouped =
        hasExactly(core, {"status", "title", "url", "urlUniqueInProcess", "geometryGroup", "urlUniqueInGeometryGroup"});
    if (!plain && !grouped) return false;
    if (!textWithin(value.find("title"), 0, 4096) || !textWithin(value.find("url"), 0, 4096) ||
        !isBoolean(value.find("urlUniqueInProcess"))) {
      return false;
    }
    if (grouped && (!textWithin(value.find("geometryGroup"), 0, 32768) ||
                    !isBoolean(value.find("urlUniqueInGeometryGroup")))) {
      return false;
    }
  } else if (!isOneOf(value.find("status"), kUnavailableEvidenceStatuses) || core.size() != 1) {
    return false;
  }
  if (const auto* native = value.find("nativeWindow");
      native && !isValidNativeWindowObservation(*native, windowID, processID)) {
    return false;
  }
  if (const auto* diagnostic = value.find("mappingDiagnostic");
      diagnostic && !isValidMappingDiagnostic(*diagnostic, observed)) {
    return false;
  }
  if (const auto* retained = value.find("retainedObservation");
      retained && !isValidRetainedObservation(*retained, windowID, processID)) {
    return false;
  }
  return true;
}

std::expected<BrowserPreparedChromeWindow, Failure> decodeBrowserPreparedChromeWindow(const Json& value,
                                                                                      std::string_view activationID,
                                                                                      std::uint32_t windowID,
                                                                                      std::int32_t processID) {
  const auto* object = value.ifObject();
  if (!object || !hasExactly(*object, {"browserInstanceId", "connectionId", "windowId", "nativeWindowId", "processId",
                                       "processStartSeconds", "processStartMicroseconds", "activationId",
                                       "registrationId", "runtimeGeneration"})) {
    return std::unexpected(invalid());
  }
  const auto* instance = value.findString("browserInstanceId");
  const auto* connection = value.findString("connectionId");
  const auto browserWindow = integerIn(value.find("windowId"), 1, kInt32Max);
  const auto* activation = value.findString("activationId");
  const auto seconds = unsignedAtLeast(value.find("processStartSeconds"), 1);
  const auto microseconds = unsignedAtLeast(value.find("processStartMicroseconds"), 0);
  if (!instance || !isBoundedIdentifierText(*instance) || !connection || !isBoundedIdentifierText(*connection) ||
      !browserWindow ||
      integerIn(value.find("nativeWindowId"), 0, kUInt32Max) != std::optional<std::int64_t>(windowID) ||
      integerIn(value.find("processId"), kInt32Min, kInt32Max) != std::optional<std::int64_t>(processID) ||
      !activation || foundation::text::lowercased(*activation) != foundation::text::lowercased(activationID) ||
      !seconds || !microseconds || *microseconds >= 1'000'000 || !isUuidText(value.find("registrationId")) ||
      !isUuidText(value.find("runtimeGeneration"))) {
    return std::unexpected(invalid());
  }
  return BrowserPreparedChromeWindow{*instance,
                                     *connection,
                                     *browserWindow,
                                     windowID,
                                     processID,
                                     *seconds,
                                     *microseconds,
                                     std::string(activationID),
                                     *value.findString("registrationId"),
                                     *value.findString("runtimeGeneration")};
}

std::expected<BrowserCompanionTurnSource, Failure> decodeBrowserCompanionTurnSource(const Json& value) {
  const auto* object = value.ifObject();
  if (!object) return std::unexpected(invalid());
  const auto required = without(*object, {"chromeWindowEvidence", "preparedBrowserWindow", "connectionPreparation"});
  if (!hasExactly(required, {"kind", "activationId", "windowId", "processId", "applicationDisplayName",
                             "bundleIdentifier"})) {
    return std::unexpected(invalid());
  }
  const auto* kind = value.findString("kind");
  const auto windowID = integerIn(value.find("windowId"), 1, kUInt32Max);
  const auto processID = integerIn(value.find("processId"), 1, kInt32Max);
  if (!kind || *kind != "companion" || !isUuidText(value.find("activationId")) || !windowID || !processID ||
      !textWithin(value.find("applicationDisplayName"), 1, 1024) ||
      !textWithin(value.find("bundleIdentifier"), 1, 1024)) {
    return std::unexpected(invalid());
  }
  BrowserCompanionTurnSource source{"companionWindow",
                                    *value.findString("activationId"),
                                    static_cast<std::uint32_t>(*windowID),
                                    static_cast<std::int32_t>(*processID),
                                    *value.findString("applicationDisplayName"),
                                    *value.findString("bundleIdentifier"),
                                    std::nullopt,
                                    std::nullopt,
                                    std::nullopt};
  if (const auto* evidence = value.find("chromeWindowEvidence")) {
    if (!isValidChromeWindowEvidence(*evidence, source.nativeWindowID, source.processIdentifier)) {
      return std::unexpected(invalid());
    }
    source.chromeWindowEvidence = *evidence;
  }
  if (const auto* prepared = value.find("preparedBrowserWindow")) {
    auto window = decodeBrowserPreparedChromeWindow(*prepared, source.activationID, source.nativeWindowID,
                                                    source.processIdentifier);
    if (!window) return std::unexpected(window.error());
    source.preparedBrowserWindow = std::move(*window);
  }
  if (const auto* preparation = value.find("connectionPreparation")) {
    if (!preparation->ifObject() || !isEncodingWithin(*preparation, 8192)) return std::unexpected(invalid());
    source.connectionPreparation = *preparation;
  }
  return source;
}

}  // namespace browser_provider

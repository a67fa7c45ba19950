#include "app/computer_use/accessibility_reader/accessibility_batch.hpp"

#include <algorithm>
#include <utility>

#include "app/computer_use/accessibility_reader/accessibility_value_rendering.hpp"

namespace wayfern {

using platform::AccessibilityElement;
using platform::AccessibilityError;
using platform::AccessibilityValue;
using Attribute = ComputerAccessibilityAttribute;
using Observed = MacOSComputerAXObservedValue;

namespace {

constexpr std::int32_t code(AccessibilityError error) { return platform::accessibilityStatus(error); }

InspectResult<std::vector<Observed>> readOneByOne(const AccessibilityElement& element,
                                                  const std::vector<MacOSComputerAccessibilityBatchRequest>& requests,
                                                  const MacOSComputerAccessibilityReader& reader) {
  auto* diagnostics = reader.observationDiagnostics.get();
  std::optional<std::int64_t> revision;
  if (diagnostics && diagnostics->ensureInvalidationMonitor(element)) revision = diagnostics->dropInvalidatedCaches();
  std::vector<Observed> slots;
  for (const auto& request : requests) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (diagnostics) {
      if (auto cached = diagnostics->cachedAttributeValue(element, request.name)) {
        slots.push_back(std::move(*cached));
        continue;
      }
    }
    slots.push_back(Observed::fromResult(reader.client->copyAttributeValue(element, request.name)));
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  }
  if (diagnostics) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      diagnostics->storeCachedAttributeValue(slots[i], element, requests[i].name, revision);
    }
  }
  return slots;
}

}  // namespace

InspectResult<MacOSComputerAccessibilityBatch> MacOSComputerAccessibilityBatch::readValues(
    const AccessibilityElement& element, Attribute attribute,
    std::vector<MacOSComputerAccessibilityBatchRequest> requests, const MacOSComputerAccessibilityReader& reader) {
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  auto* diagnostics = reader.observationDiagnostics.get();
  const auto batchOf = [&](std::vector<Observed> slots) {
    return MacOSComputerAccessibilityBatch{element, reader, reader.windowID, std::move(requests), std::move(slots)};
  };
  if (diagnostics) {
    std::vector<Observed> hits;
    for (const auto& request : requests) {
      auto cached = diagnostics->cachedAttributeValue(element, request.name);
      if (!cached) break;
      hits.push_back(std::move(*cached));
    }
    if (hits.size() == requests.size()) return batchOf(std::move(hits));
  }
  std::optional<std::int64_t> revision;
  if (diagnostics && diagnostics->ensureInvalidationMonitor(element)) revision = diagnostics->dropInvalidatedCaches();
  std::vector<std::string> names;
  for (const auto& request : requests) names.push_back(request.name);
  const auto answer = reader.client->copyMultipleAttributeValues(element, names);
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  const auto oneByOne = [&]() -> InspectResult<MacOSComputerAccessibilityBatch> {
    FOUNDATION_TRY(slots, readOneByOne(element, requests, reader));
    return batchOf(std::move(slots));
  };
  if (!answer) {
    const auto status = code(answer.error());
    if (answer.error() == AccessibilityError::notImplemented) return oneByOne();
    if (diagnostics && answer.error() != AccessibilityError::apiDisabled) return oneByOne();
    return std::unexpected(reader.readFailed(attribute, status));
  }
  if (answer->size() != requests.size()) {
    if (diagnostics) return oneByOne();
    return std::unexpected(reader.valueInvalid(attribute));
  }
  std::vector<Observed> slots;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (diagnostics) {
      if (auto cached = diagnostics->cachedAttributeValue(element, requests[i].name)) {
        slots.push_back(std::move(*cached));
        continue;
      }
    }
    auto entry = Observed::fromEntry((*answer)[i]);
    if (!entry) {
      if (!reader.recordUnavailable(element, requests[i].attribute)) {
        return std::unexpected(reader.valueInvalid(attribute));
      }
      entry = Observed::none();
    }
    slots.push_back(std::move(*entry));
  }
  if (diagnostics) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      diagnostics->storeCachedAttributeValue(slots[i], element, requests[i].name, revision);
    }
  }
  return batchOf(std::move(slots));
}

InspectResult<MacOSComputerAccessibilityBatch> MacOSComputerAccessibilityBatch::load(
    const std::vector<MacOSComputerAccessibilityBatchRequest>& more, Attribute attribute) const {
  std::vector<MacOSComputerAccessibilityBatchRequest> missing;
  for (const auto& request : more) {
    const bool held = std::ranges::any_of(requests, [&](const auto& old) { return old.name == request.name; });
    if (!held) missing.push_back(request);
  }
  if (missing.empty()) return *this;
  FOUNDATION_TRY(added, readValues(element, attribute, std::move(missing), reader));
  auto extended = *this;
  extended.requests.insert(extended.requests.end(), added.requests.begin(), added.requests.end());
  extended.slots.insert(extended.slots.end(), added.slots.begin(), added.slots.end());
  return extended;
}

InspectResult<std::optional<AccessibilityValue>> MacOSComputerAccessibilityBatch::value(Attribute attribute) const {
  const auto request = std::ranges::find(requests, attribute, &MacOSComputerAccessibilityBatchRequest::attribute);
  if (request == requests.end()) return std::unexpected(reader.valueInvalid(attribute));
  const auto& slot = slots[static_cast<std::size_t>(request - requests.begin())];
  switch (slot.kind) {
    case Observed::Case::value: return slot.object;
    case Observed::Case::absent: return std::nullopt;
    case Observed::Case::failure: break;
  }
  if ((slot.code == code(AccessibilityError::failure) && request->genericFailureIsAbsent) ||
      (slot.code == code(AccessibilityError::illegalArgument) && request->illegalArgumentIsAbsent) ||
      isAbsentCode(slot.code)) {
    return std::nullopt;
  }
  if (slot.code == code(AccessibilityError::apiDisabled) || !reader.recordUnavailable(element, attribute)) {
    return std::unexpected(reader.readFailed(attribute, slot.code));
  }
  return std::nullopt;
}

std::optional<foundation::Json> MacOSComputerAccessibilityBatch::statusJSON(Attribute attribute) const {
  const auto request = std::ranges::find(requests, attribute, &MacOSComputerAccessibilityBatchRequest::attribute);
  if (request == requests.end()) return std::nullopt;
  const auto& slot = slots[static_cast<std::size_t>(request - requests.begin())];
  if (slot.kind == Observed::Case::absent) return std::nullopt;
  if (slot.kind == Observed::Case::failure) {
    if (slot.code == code(AccessibilityError::noValue) || slot.code == code(AccessibilityError::attributeUnsupported)) {
      return std::nullopt;
    }
    return foundation::JsonObject{{"status", "readFailed"}, {"nativeCode", slot.code}};
  }
  const auto& object = *slot.object;
  const std::string nativeType(accessibilityValueTypeName(object));
  if (object.kind() == platform::AccessibilityValueKind::attributedString) {
    return foundation::JsonObject{{"status", "available"}, {"nativeType", nativeType}, {"projection", "plainTextOnly"}};
  }
  if (auto projection = accessibilityStructuredValueJSON(object)) {
    return foundation::JsonObject{{"status", "available"}, {"nativeType", nativeType}, {"value", std::move(*projection)}};
  }
  if (accessibilityScalarValueText(object)) return std::nullopt;
  return foundation::JsonObject{{"status", "available"}, {"nativeType", nativeType}, {"projection", "notImplemented"}};
}

InspectResult<std::optional<bool>> MacOSComputerAccessibilityBatch::boolValue(Attribute attribute) const {
  FOUNDATION_TRY(found, value(attribute));
  if (!found) return std::nullopt;
  if (const auto* flag = found->as<bool>()) return *flag;
  if (!reader.recordUnavailable(element, attribute)) return std::unexpected(reader.valueInvalid(attribute));
  return std::nullopt;
}

InspectResult<std::optional<std::string>> MacOSComputerAccessibilityBatch::stringValue(Attribute attribute) const {
  FOUNDATION_TRY(found, value(attribute));
  if (!found) return std::nullopt;
  if (const auto* text = found->as<std::string>()) return *text;
  if (const auto* attributed = found->as<platform::AccessibilityAttributedString>()) return attributed->text;
  if (!reader.recordUnavailable(element, attribute)) return std::unexpected(reader.valueInvalid(attribute));
  return std::nullopt;
}

InspectResult<std::optional<platform::AccessibilityRange>> MacOSComputerAccessibilityBatch::rangeValue(
    Attribute attribute) const {
  FOUNDATION_TRY(found, value(attribute));
  if (!found) return std::nullopt;
  if (const auto* range = found->as<platform::AccessibilityRange>(); range && range->location >= 0 && range->length >= 0) {
    return *range;
  }
  if (!reader.recordUnavailable(element, attribute)) return std::unexpected(reader.valueInvalid(attribute));
  return std::nullopt;
}

InspectResult<bool> MacOSComputerAccessibilityBatch::hasElement(Attribute attribute) const {
  FOUNDATION_TRY(found, value(attribute));
  if (!found) return false;
  if (found->as<AccessibilityElement>()) return true;
  if (!reader.recordUnavailable(element, attribute)) return std::unexpected(reader.valueInvalid(attribute));
  return false;
}

InspectResult<std::optional<std::vector<AccessibilityElement>>> MacOSComputerAccessibilityBatch::elementsValue(
    Attribute attribute) const {
  FOUNDATION_TRY(found, value(attribute));
  if (!found) return std::nullopt;
  if (auto elements = found->elementArray()) return elements;
  if (!reader.recordUnavailable(element, attribute)) return std::unexpected(reader.valueInvalid(attribute));
  return std::nullopt;
}

InspectResult<std::optional<std::string>> MacOSComputerAccessibilityBatch::textValue(Attribute attribute) const {
  FOUNDATION_TRY(found, value(attribute));
  if (!found) return std::nullopt;
  if (auto text = accessibilityScalarValueText(*found)) return text;
  if (!accessibilityStructuredValueJSON(*found)) reader.recordUnavailable(element, attribute);
  return std::nullopt;
}

}  // namespace wayfern

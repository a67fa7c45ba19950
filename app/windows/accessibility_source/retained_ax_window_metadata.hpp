#pragma once
// What reading an observed window's title, frame and URL through its retained accessibility element
// gives: the metadata, each field observed or unavailable on its own, or why the read as a whole gave
// nothing. The reason words are stable texts (`foundation::caseName`).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The first four appear only inside a field, the others only as the whole read's failure.
FOUNDATION_NAMED_ENUM(RetainedAXMetadataReason, attributeReadFailed, attributeValueEmpty, attributeValueTooLarge,
                      attributeValueInvalid, retainedWindowIdentityUnavailable, retainedWindowMetadataChanged,
                      retainedMetadataReadCancelled, retainedMetadataReadTimedOut,
                      retainedMetadataTimeoutConfigurationFailed, retainedObservationNotStarted,
                      retainedObservationUnavailable, retainedObservationAmbiguous,
                      retainedObservationRegistrationChanged, retainedObservationSourceUnavailable);

struct MacOSRetainedAXWindowMetadataFailure {
  RetainedAXMetadataReason reason = RetainedAXMetadataReason::attributeValueInvalid;
  // The accessibility attribute name ("AXTitle").
  std::optional<std::string> attribute;
  // The accessibility error code as the interface gave it.
  std::optional<std::int32_t> axErrorCode;
  std::optional<AccessibilityObservationFailure> identityFailure;

  static MacOSRetainedAXWindowMetadataFailure of(RetainedAXMetadataReason reason) { return {reason, {}, {}, {}}; }
  static MacOSRetainedAXWindowMetadataFailure ofAttribute(RetainedAXMetadataReason reason, std::string_view attribute,
                                                          std::optional<std::int32_t> code = std::nullopt) {
    return {reason, std::string(attribute), code, {}};
  }
  friend bool operator==(const MacOSRetainedAXWindowMetadataFailure&,
                         const MacOSRetainedAXWindowMetadataFailure&) = default;
};

template <class Value>
struct MacOSRetainedAXMetadataField {
  struct observed {
    Value value;
    friend bool operator==(const observed&, const observed&) = default;
  };
  struct unavailable {
    MacOSRetainedAXWindowMetadataFailure failure;
    friend bool operator==(const unavailable&, const unavailable&) = default;
  };
  std::variant<observed, unavailable> value;

  static MacOSRetainedAXMetadataField ofValue(Value value) { return {observed{std::move(value)}}; }
  static MacOSRetainedAXMetadataField ofFailure(MacOSRetainedAXWindowMetadataFailure failure) {
    return {unavailable{std::move(failure)}};
  }
  const Value* observedValue() const {
    const auto* chosen = std::get_if<observed>(&value);
    return chosen ? &chosen->value : nullptr;
  }
  const MacOSRetainedAXWindowMetadataFailure* failure() const {
    const auto* chosen = std::get_if<unavailable>(&value);
    return chosen ? &chosen->failure : nullptr;
  }
  friend bool operator==(const MacOSRetainedAXMetadataField&, const MacOSRetainedAXMetadataField&) = default;
};

struct MacOSRetainedAXWindowMetadata {
  foundation::Uuid registrationID;
  WindowIdentity identity;
  // When the read completed.
  std::chrono::system_clock::time_point observedAt;
  MacOSRetainedAXMetadataField<std::string> title;
  // In the accessibility top-left space.
  MacOSRetainedAXMetadataField<RawWindowFrame> frame;
  MacOSRetainedAXMetadataField<std::string> url;
  friend bool operator==(const MacOSRetainedAXWindowMetadata&, const MacOSRetainedAXWindowMetadata&) = default;
};

struct MacOSRetainedAXWindowMetadataResolution {
  struct available {
    MacOSRetainedAXWindowMetadata metadata;
    friend bool operator==(const available&, const available&) = default;
  };
  struct unavailable {
    MacOSRetainedAXWindowMetadataFailure failure;
    friend bool operator==(const unavailable&, const unavailable&) = default;
  };
  std::variant<available, unavailable> value;

  static MacOSRetainedAXWindowMetadataResolution failed(RetainedAXMetadataReason reason) {
    return {unavailable{MacOSRetainedAXWindowMetadataFailure::of(reason)}};
  }
  static MacOSRetainedAXWindowMetadataResolution failed(MacOSRetainedAXWindowMetadataFailure failure) {
    return {unavailable{std::move(failure)}};
  }
  const MacOSRetainedAXWindowMetadata* metadata() const {
    const auto* chosen = std::get_if<available>(&value);
    return chosen ? &chosen->metadata : nullptr;
  }
  const MacOSRetainedAXWindowMetadataFailure* failure() const {
    const auto* chosen = std::get_if<unavailable>(&value);
    return chosen ? &chosen->failure : nullptr;
  }
  friend bool operator==(const MacOSRetainedAXWindowMetadataResolution&,
                         const MacOSRetainedAXWindowMetadataResolution&) = default;
};

}  // namespace wayfern

#pragma once
// The window server's front-to-back list of on-screen windows: its candidates and why a list was refused.
#include <chrono>
#include <cstdint>
#include <variant>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct OnScreenWindowCandidate {
  WindowIdentity identity;
  int orderIndex = 0;    // 0 for the frontmost
  RawWindowFrame frame;  // in `windowServerGlobalTopLeft`
  int layer = 0;
  bool isOnScreen = false;
  double alpha = 1;  // opacity, 0 to 1
  friend bool operator==(const OnScreenWindowCandidate&, const OnScreenWindowCandidate&) = default;
};

struct OnScreenWindowOrderSnapshot {
  std::vector<OnScreenWindowCandidate> candidates;  // front to back, identities distinct
  WindowEvidence evidence;                          // windowServer, authoritative, the time of the query
};

// The fields of one window record, as failures name them.
FOUNDATION_NAMED_ENUM(OnScreenWindowRecordField, windowID, ownerProcessID, bounds, layer, isOnScreen, alpha);

struct OnScreenWindowOrderingFailure {
  OBSERVATION_CASE(nonPositiveReuseMaximumAge, std::chrono::nanoseconds maximumAge{};);
  OBSERVATION_CASE(recordPayloadInvalid, int index = 0;);
  OBSERVATION_CASE(fieldMissing, int index = 0; OnScreenWindowRecordField field;);
  OBSERVATION_CASE(fieldInvalid, int index = 0; OnScreenWindowRecordField field;);
  OBSERVATION_CASE(invalidWindowID, int index = 0; std::int64_t value = 0;);
  OBSERVATION_CASE(invalidProcessID, int index = 0; std::int64_t value = 0;);
  OBSERVATION_CASE(nonFiniteBounds, int index = 0;);
  OBSERVATION_CASE(nonFiniteAlpha, int index = 0;);
  OBSERVATION_CASE(alphaOutOfRange, int index = 0; double value = 0;);
  OBSERVATION_CASE(duplicateIdentity, WindowIdentity identity; int firstIndex = 0; int duplicateIndex = 0;);
  OBSERVATION_CASE(queryUnavailable, );
  OBSERVATION_CASE(resultPayloadInvalid, );
  OBSERVATION_CASES(OnScreenWindowOrderingFailure, nonPositiveReuseMaximumAge, recordPayloadInvalid, fieldMissing,
                    fieldInvalid, invalidWindowID, invalidProcessID, nonFiniteBounds, nonFiniteAlpha, alphaOutOfRange,
                    duplicateIdentity, queryUnavailable, resultPayloadInvalid);
};

}  // namespace wayfern

#pragma once
// The error one observation source reports, on its stream or when it cannot start, with the failures
// of building a batch, of the display system, of registration, and of the managed-display query.
#include <cstdint>
#include <variant>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_server_observation_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(WindowObservationBatchCreationFailure, empty);

FOUNDATION_NAMED_ENUM(DisplaySystemObservationFailure, clockFailure);

struct WindowSourceRegistrationFailure {
  OBSERVATION_CASE(systemRejected, std::int32_t code = 0;);
  OBSERVATION_CASE(unknown, std::int32_t code = 0;);
  OBSERVATION_CASE(unsupported, );
  OBSERVATION_CASES(WindowSourceRegistrationFailure, systemRejected, unknown, unsupported);
};

struct WindowObservationSourceError {
  OBSERVATION_CASE(permissionDenied, WindowEvidenceSource source;);
  OBSERVATION_CASE(registrationFailed, WindowEvidenceSource source; WindowSourceRegistrationFailure failure;);
  OBSERVATION_CASE(streamFailed, WindowEvidenceSource source; std::int32_t code = 0;);
  OBSERVATION_CASE(invalidPayload, WindowEvidenceSource source;);
  OBSERVATION_CASE(accessibility, AccessibilityObservationFailure failure;);
  OBSERVATION_CASE(windowServer, WindowServerObservationFailure failure;);
  OBSERVATION_CASE(batchCreation, WindowObservationBatchCreationFailure failure;);
  OBSERVATION_CASE(displaySystem, DisplaySystemObservationFailure failure;);
  OBSERVATION_CASES_OUT_OF_LINE(WindowObservationSourceError, permissionDenied, registrationFailed, streamFailed, invalidPayload,
                    accessibility, windowServer, batchCreation, displaySystem);
};

// Why asking the window server for the display that manages a window failed.
struct WindowManagedDisplayFailure {
  OBSERVATION_CASE(queryFailed, WindowIdentity identity;);
  OBSERVATION_CASE(invalidDisplayIdentifier, WindowIdentity identity;);
  OBSERVATION_CASE(windowIdentityChanged, WindowIdentity identity;);
  OBSERVATION_CASE(displayNotInTopology, std::uint32_t displayID = 0;);
  OBSERVATION_CASE(frameworkUnavailable, );
  OBSERVATION_CASE(symbolUnavailable, );
  OBSERVATION_CASE(connectionUnavailable, );
  OBSERVATION_CASES(WindowManagedDisplayFailure, queryFailed, invalidDisplayIdentifier, windowIdentityChanged,
                    displayNotInTopology, frameworkUnavailable, symbolUnavailable, connectionUnavailable);
};

}  // namespace wayfern

#pragma once
// Why the window-server source failed: its native notification channel or its record query.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_source_unavailability_reason.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// Raw values are the case names; `nativeWindowObservationOperation` reads one back.
FOUNDATION_NAMED_ENUM(NativeWindowObservationOperation, readConnection, registerNotification, removeNotification,
                      updateWindowInterests, readWindowOwner, readOwnerProcess, readBounds);
std::optional<NativeWindowObservationOperation> nativeWindowObservationOperation(std::string_view rawValue);

struct NativeWindowObservationOperationFailure {
  NativeWindowObservationOperation operation;
  std::int32_t code = 0;
  friend bool operator==(const NativeWindowObservationOperationFailure&,
                         const NativeWindowObservationOperationFailure&) = default;
};

struct NativeWindowObservationFailure;

// A nested failure: failures nest (a failed setup whose clean-up failed too), so each level holds the
// next behind a pointer; equality compares what they point to.
class NestedNativeWindowObservationFailure {
 public:
  explicit NestedNativeWindowObservationFailure(NativeWindowObservationFailure failure);
  const NativeWindowObservationFailure& get() const { return *failure_; }
  friend bool operator==(const NestedNativeWindowObservationFailure& left,
                         const NestedNativeWindowObservationFailure& right);

 private:
  std::shared_ptr<const NativeWindowObservationFailure> failure_;
};

struct NativeWindowObservationFailure {
  OBSERVATION_CASE(operation, NativeWindowObservationOperationFailure failure;);
  OBSERVATION_CASE(cleanup, std::vector<NativeWindowObservationOperationFailure> failures;);
  OBSERVATION_CASE(invalidNotification, std::uint32_t eventCode = 0; int byteCount = 0;);
  OBSERVATION_CASE(ownerMismatch, std::uint32_t windowID = 0; std::int32_t expectedProcessID = 0;
                   std::int32_t actualProcessID = 0;);
  OBSERVATION_CASE(setupAndCleanup, NestedNativeWindowObservationFailure primary;
                   NestedNativeWindowObservationFailure cleanup;);
  OBSERVATION_CASE(unsupportedPlatform, );
  OBSERVATION_CASE(apiUnavailable, );
  OBSERVATION_CASE(interestSetAlreadyOwned, );
  OBSERVATION_CASE(registrationTokenExhausted, );
  OBSERVATION_CASES(NativeWindowObservationFailure, operation, cleanup, invalidNotification, ownerMismatch,
                    setupAndCleanup, unsupportedPlatform, apiUnavailable, interestSetAlreadyOwned,
                    registrationTokenExhausted);
};

struct WindowServerObservationFailure {
  OBSERVATION_CASE(nativeObservation, NativeWindowObservationFailure failure;);
  OBSERVATION_CASE(queryUnavailable, WindowIdentity identity;);
  OBSERVATION_CASE(resultPayloadInvalid, WindowIdentity identity;);
  OBSERVATION_CASE(multipleRecords, WindowIdentity identity; int count = 0;);
  OBSERVATION_CASE(fieldMissing, WindowIdentity identity; WindowServerRecordField field;);
  OBSERVATION_CASE(fieldInvalid, WindowIdentity identity; WindowServerRecordField field;);
  OBSERVATION_CASE(identityFieldOutOfRange, WindowIdentity identity; WindowServerRecordField field;
                   std::int64_t value = 0;);
  OBSERVATION_CASE(identityMismatch, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(topology, DisplayTopologyError error;);
  OBSERVATION_CASE(mailboxPendingFactMissing, WindowObservedFactKind kind;);
  OBSERVATION_CASE(mailboxPendingOrderMissing, WindowObservedFactKind kind;);
  OBSERVATION_CASE(clockFailure, );
  OBSERVATION_CASES(WindowServerObservationFailure, nativeObservation, queryUnavailable, resultPayloadInvalid,
                    multipleRecords, fieldMissing, fieldInvalid, identityFieldOutOfRange, identityMismatch, topology,
                    mailboxPendingFactMissing, mailboxPendingOrderMissing, clockFailure);
};

}  // namespace wayfern

#pragma once
// The window observation controller's vocabulary: the events its consumer reads, the record of a failed
// supplementary source, and every failure of the controller.
#include <chrono>
#include <cstdint>
#include <variant>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/observation_model/window_observation_source_error.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "app/windows/observation_model/window_snapshot_reducer.hpp"
#include "app/windows/observation_sources/source_event_vocabulary.hpp"
#include "app/windows/observation_sources/window_observation_source_configuration.hpp"

namespace wayfern {

// Names a stream of the controller.
struct WindowObservationStream {
  OBSERVATION_CASE(observation, WindowEvidenceSource source;);
  OBSERVATION_CASE(applicationActivation, );
  OBSERVATION_CASES(WindowObservationStream, observation, applicationActivation);
};

struct WindowObservationSupplementaryConnection {
  OBSERVATION_CASE(observation, WindowEvidenceSource source;);
  OBSERVATION_CASES(WindowObservationSupplementaryConnection, observation);
};

struct WindowObservationSupplementarySourceFailure {
  OBSERVATION_CASE(observationStartup, WindowObservationSourceError error;);
  OBSERVATION_CASE(observationRuntime, WindowObservationSourceError error;);
  OBSERVATION_CASE(streamEndedUnexpectedly, WindowObservationStream stream;);
  OBSERVATION_CASES(WindowObservationSupplementarySourceFailure, observationStartup, observationRuntime,
                    streamEndedUnexpectedly);
};

struct WindowObservationSupplementarySourceIncident {
  WindowObservationSupplementaryConnection connection;
  WindowObservationSupplementarySourceFailure failure;
  std::chrono::system_clock::time_point observedAt;  // when the controller published it
  friend bool operator==(const WindowObservationSupplementarySourceIncident&,
                         const WindowObservationSupplementarySourceIncident&) = default;
};

// Why the controller refused an observed batch; indices count the batch's observations from 0.
struct WindowObservationBatchValidationFailure {
  OBSERVATION_CASE(identityMismatch, int index = 0; WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(evidenceSourceMismatch, int index = 0; WindowObservedFactKind fact; WindowEvidenceSource expected;
                   std::vector<WindowEvidenceSource> actual;);
  OBSERVATION_CASE(unavailableSourceMismatch, int index = 0; WindowObservedFactKind fact; WindowEvidenceSource expected;
                   WindowEvidenceSource actual;);
  OBSERVATION_CASE(duplicateFact, WindowObservedFactKind kind; int firstIndex = 0; int duplicateIndex = 0;);
  OBSERVATION_CASES(WindowObservationBatchValidationFailure, identityMismatch, evidenceSourceMismatch,
                    unavailableSourceMismatch, duplicateFact);
};

struct WindowObservationControllerFailure {
  OBSERVATION_CASE(alreadyStarted, WindowIdentity identity;);
  OBSERVATION_CASE(duplicateObservationSource, WindowEvidenceSource source;);
  OBSERVATION_CASE(requiredSourceReportedSupplementaryUnavailable, WindowEvidenceSource source;);
  // Kept for consumers that match on it; no step of the controller raises it.
  OBSERVATION_CASE(supplementaryConnectionContractViolation, WindowObservationSupplementaryConnection connection;);
  OBSERVATION_CASE(applicationActivationStart, ApplicationActivationFailure failure;);
  OBSERVATION_CASE(observationStart, WindowEvidenceSource source; WindowObservationSourceError failure;);
  OBSERVATION_CASE(applicationActivation, ApplicationActivationFailure failure;);
  OBSERVATION_CASE(observation, WindowEvidenceSource source; WindowObservationSourceError failure;);
  OBSERVATION_CASE(observationBatch, WindowEvidenceSource source; WindowObservationBatchValidationFailure failure;);
  OBSERVATION_CASE(nonTerminalLifecycleFinishRequested, WindowLifecycle lifecycle;);
  OBSERVATION_CASE(reduction, WindowSnapshotReductionError error;);
  OBSERVATION_CASE(streamEndedUnexpectedly, WindowObservationStream stream;);
  OBSERVATION_CASE(observationSourcesMissing, );
  OBSERVATION_CASE(requiredObservationSourceMissing, );
  OBSERVATION_CASE(startupCancelled, );
  OBSERVATION_CASE(startupContractViolation, );
  OBSERVATION_CASES_OUT_OF_LINE(WindowObservationControllerFailure, alreadyStarted, duplicateObservationSource,
                    requiredSourceReportedSupplementaryUnavailable, supplementaryConnectionContractViolation,
                    applicationActivationStart, observationStart, applicationActivation, observation, observationBatch,
                    nonTerminalLifecycleFinishRequested, reduction, streamEndedUnexpectedly, observationSourcesMissing,
                    requiredObservationSourceMissing, startupCancelled, startupContractViolation);
};

struct WindowObservationControllerEvent {
  // The window's reduced state after a change; the first event of every stream is the initial snapshot.
  OBSERVATION_CASE(snapshot, WindowSnapshot value;);
  OBSERVATION_CASE(targetGeometryInteraction, WindowGeometryInteractionKind kind; WindowEvidence evidence;);
  // Any application, not only the window's owner.
  OBSERVATION_CASE(applicationActivated, std::int32_t processID = 0; WindowEvidence evidence;);
  // Last event; the snapshot with the lifecycle `closed` reduced into it.
  OBSERVATION_CASE(targetClosed, WindowSnapshot value;);
  // Last event; the snapshot with the lifecycle `processTerminated` reduced into it.
  OBSERVATION_CASE(processTerminated, WindowSnapshot value;);
  OBSERVATION_CASE(supplementarySourceFailed, WindowObservationSupplementarySourceIncident incident;);
  OBSERVATION_CASE(supplementaryRecoveryExhausted, WindowEvidenceSource source; int attempts = 0;);
  // Last event.
  OBSERVATION_CASE(failed, WindowObservationControllerFailure failure;);
  OBSERVATION_CASES_OUT_OF_LINE(WindowObservationControllerEvent, snapshot, targetGeometryInteraction, applicationActivated,
                    targetClosed, processTerminated, supplementarySourceFailed, supplementaryRecoveryExhausted, failed);
};

struct WindowObservationControllerCreationFailure {
  OBSERVATION_CASE(sourceConfiguration, WindowEvidenceSource source;
                   WindowObservationSourceConfigurationFailure failure;);
  OBSERVATION_CASES(WindowObservationControllerCreationFailure, sourceConfiguration);
};

}  // namespace wayfern

#pragma once
// A requested change of a claim, in the form a refusal reports it, and which lifecycle states admit it.
#include "app/companion/model/identity/companion_thread_association.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionActivationTransition {
  OBSERVATION_CASE(commitActive, );
  OBSERVATION_CASE(associateThread, CompanionThreadBinding binding;);
  OBSERVATION_CASE(replaceThreadAssociation, CompanionThreadBinding expected; CompanionThreadBinding proposed;);
  OBSERVATION_CASE(beginTermination, CompanionActivationTerminationReason reason;);
  // The evidence handed to the recording is not part of the transition.
  OBSERVATION_CASE(recordCleanupFailure, );
  OBSERVATION_CASE(markCleanupReady, );
  OBSERVATION_CASE(finishCleanup, );
  OBSERVATION_CASES(CompanionActivationTransition, commitActive, associateThread, replaceThreadAssociation,
                    beginTermination, recordCleanupFailure, markCleanupReady, finishCleanup);
};

// reserved -> active -> terminating -> cleanupReady -> (removed); reserved and active may also begin
// terminating, terminating and cleanupReady may fail; the binding transitions need an active claim.
bool lifecycleAdmits(const CompanionActivationClaimLifecycle& lifecycle, const CompanionActivationTransition& transition);

}  // namespace wayfern

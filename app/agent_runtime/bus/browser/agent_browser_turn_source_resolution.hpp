#pragma once
// Which companion window a turn of the running runtime came from: the turn must be its thread's active
// one, still holding its delivery lease, and the provenance ledger must have tied it to a submission
// from a companion window. Reads only what it is given; the caller checks the generation is running.

#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_provenance_ledger.hpp"
#include "app/shared_values/agent_browser_turn_source.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

// A stable reason code in place of a source when it cannot be told.
AgentBrowserTurnSourceResolution resolveBrowserTurnSource(const AgentRuntimeThreadRoutes& routes,
                                                          const AgentRuntimeTurnSubmissionProvenanceLedger& ledger,
                                                          const AgentRuntimeGeneration& generation,
                                                          const ThreadID& threadID, const AgentTurnID& turnID);

}  // namespace wayfern

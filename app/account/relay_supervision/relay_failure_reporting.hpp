#pragma once
// The relay's diagnostic evidence as non-fatal reports: one report per observed request or channel
// failure, with a readable summary of the observation ahead of the evidence's own JSON.
#include <string>

#include "app/account/relay_supervision/responses_relay_diagnostic_evidence.hpp"

namespace wayfern {

// The report's detail: for a record, its failure code, cancellation and error texts, one line each,
// then the evidence's JSON; for a channel failure, the JSON alone.
std::string relayFailureEvidenceText(const ResponsesRelayDiagnosticEvidence& evidence);

// The failure code a report of the evidence carries; a record without an outcome is named as such.
std::string relayFailureCode(const ResponsesRelayDiagnosticEvidence& evidence);

// Queues one report of operation "relay_stream" (dropped when eight are outstanding). Any thread;
// only the copies and the stack capture happen on the caller's.
void reportRelayFailureEvidence(const ResponsesRelayDiagnosticEvidence& evidence);

}  // namespace wayfern

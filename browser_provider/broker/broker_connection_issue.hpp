#pragma once
// The issues the broker publishes about the connections it could not offer: how a failure becomes one,
// its JSON, and which issues mean an outdated host to retire rather than a broken one.
#include <optional>

#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

namespace browser_provider {

// {"reason"} plus "browserInstanceId", "connectionId", "evidence" and "details" when the issue has them.
BrowserProgramJSONValue toJSON(const BrowserConnectionIssue& issue);

// The failure's details object (empty when it has none), with "publishedHostPid" of the record when one
// is given and "stage" for the failures of the peer check.
foundation::JsonObject peerValidationEvidenceJSON(const BrowserProgramFailure& failure,
                                                  const CorvaneZurireviBrowserDiscoveryRecord* record);

// The issue of `failure` for `record` (its identifiers, cut to 1,024 characters), the evidence being the
// reason of an invalid record.
BrowserConnectionIssue connectionIssueOf(const BrowserProgramFailure& failure,
                                         const CorvaneZurireviBrowserDiscoveryRecord* record);

// An issue naming both identifiers of `target`; one missing either names no target.
bool issueConcerns(const BrowserConnectionIssue& issue, const BrowserConnectionBrokerTarget& target);

// The record's target: its browser instance and connection.
BrowserConnectionBrokerTarget targetOf(const CorvaneZurireviBrowserDiscoveryRecord& record);

// The host's code on disk changed under it (an update), or it speaks only the older bridge: a successor
// is expected, so the broker waits for it instead of reporting the host broken.
bool isHelperRetirement(const BrowserConnectionIssue& issue);

}  // namespace browser_provider

#include "browser_provider/broker/broker_connection_issue.hpp"

#include "browser_provider/transport/host_link/native_host_peer_requirement.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

using Case = BrowserProgramFailure::Case;

std::optional<std::string_view> peerCheckStage(Case kind) {
  switch (kind) {
    case Case::peerCredentialUnavailable:
      return "peerCredentials";
    case Case::peerSignatureUnavailable:
      return "peerCodeLookup";
    case Case::peerSignatureInvalid:
      return "peerSignatureValidation";
    case Case::peerSigningInformationInvalid:
    case Case::peerHardenedRuntimeMissing:
      return "peerSigningInformation";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> identifier(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return std::string(foundation::text::prefixOfGraphemes(text, kMaximumDiscoveryIdentityCharacters));
}

bool hasMember(const std::optional<BrowserProgramJSONValue>& details, std::string_view name,
               const foundation::Json& expected) {
  const auto* member = details ? details->find(name) : nullptr;
  return member != nullptr && *member == expected;
}

}  // namespace

BrowserProgramJSONValue toJSON(const BrowserConnectionIssue& issue) {
  foundation::JsonObject object{{"reason", issue.reason}};
  if (issue.browserInstanceID) object.emplace("browserInstanceId", *issue.browserInstanceID);
  if (issue.connectionID) object.emplace("connectionId", *issue.connectionID);
  if (issue.evidence) object.emplace("evidence", *issue.evidence);
  if (issue.details) object.emplace("details", *issue.details);
  return foundation::Json(std::move(object));
}

foundation::JsonObject peerValidationEvidenceJSON(const BrowserProgramFailure& failure,
                                                  const CorvaneZurireviBrowserDiscoveryRecord* record) {
  const auto details = failure.detailsJSON();
  foundation::JsonObject object = details.ifObject() != nullptr ? *details.ifObject() : foundation::JsonObject{};
  if (record != nullptr) object.insert_or_assign("publishedHostPid", std::int64_t{record->hostProcessIdentifier});
  // A failure the broker wrapped in its context still names the peer check that failed inside it.
  if (const auto stage = peerCheckStage(failure.innermostFailure().kind())) {
    object.insert_or_assign("stage", std::string(*stage));
  }
  return object;
}

BrowserConnectionIssue connectionIssueOf(const BrowserProgramFailure& failure,
                                         const CorvaneZurireviBrowserDiscoveryRecord* record) {
  BrowserConnectionIssue issue;
  if (record != nullptr) {
    issue.browserInstanceID = identifier(record->browserInstanceID);
    issue.connectionID = identifier(record->connectionID);
  }
  issue.reason = failure.code();
  if (const auto& innermost = failure.innermostFailure(); innermost.kind() == Case::discoveryRecordInvalid) {
    issue.evidence = innermost.payloadAs<DiscoveryFailurePayload>().reason;
  }
  issue.details = BrowserProgramJSONValue(foundation::Json(peerValidationEvidenceJSON(failure, record)));
  return issue;
}

bool issueConcerns(const BrowserConnectionIssue& issue, const BrowserConnectionBrokerTarget& target) {
  return issue.browserInstanceID && issue.connectionID && *issue.browserInstanceID == target.browserInstanceID &&
         *issue.connectionID == target.connectionID;
}

BrowserConnectionBrokerTarget targetOf(const CorvaneZurireviBrowserDiscoveryRecord& record) {
  return {record.browserInstanceID, record.connectionID};
}

bool isHelperRetirement(const BrowserConnectionIssue& issue) {
  if (issue.reason == "browserProgram.peerSignatureInvalid") {
    return hasMember(issue.details, "stage", foundation::Json("peerSignatureValidation")) &&
           hasMember(issue.details, "systemCode", foundation::Json(std::int64_t{kCodeOnDiskChangedStatus}));
  }
  return issue.reason == "browserProgram.bridgeHandshakeInvalid" &&
         hasMember(issue.details, "evidence", foundation::Json("authenticated-helper-protocol-upgrade-required"));
}

}  // namespace browser_provider

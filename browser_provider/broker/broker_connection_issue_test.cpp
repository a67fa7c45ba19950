#include "browser_provider/broker/broker_connection_issue.hpp"

#include <gtest/gtest.h>

#include <string>

#include "browser_provider/transport/host_link/browser_discovery_store.hpp"
#include "browser_provider/transport/host_link/native_host_peer_requirement.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;

std::string issueText(const BrowserConnectionIssue& issue) { return foundation::writeJson(toJSON(issue)).value(); }
std::string evidenceText(const Failure& failure, const CorvaneZurireviBrowserDiscoveryRecord* record) {
  return foundation::writeJson(Json(peerValidationEvidenceJSON(failure, record))).value();
}

TEST(BrokerConnectionIssueRendering, AbsentFieldsGiveNoKeyAndDetailsPassAsTheyAre) {
  EXPECT_EQ(issueText({std::nullopt, std::nullopt, "browserProgram.bridgeDisconnected", std::nullopt, std::nullopt}),
            R"({"reason":"browserProgram.bridgeDisconnected"})");
  // Details of another kind than an object render as they are, and never signal an outdated host.
  const BrowserConnectionIssue handshake{"b", "c", "browserProgram.bridgeHandshakeInvalid", "e",
                                         BrowserProgramJSONValue(Json("authenticated-helper-protocol-upgrade-required"))};
  EXPECT_EQ(issueText(handshake),
            R"({"browserInstanceId":"b","connectionId":"c","details":"authenticated-helper-protocol-upgrade-required",)"
            R"("evidence":"e","reason":"browserProgram.bridgeHandshakeInvalid"})");
  EXPECT_FALSE(isHelperRetirement(handshake));
  // The code on disk changed, but seen at another stage: no upgrade either.
  const BrowserConnectionIssue lookup{std::nullopt, std::nullopt, "browserProgram.peerSignatureInvalid", std::nullopt,
                                      BrowserProgramJSONValue(Json(foundation::JsonObject{
                                          {"stage", "peerCodeLookup"}, {"systemCode", std::int64_t{kCodeOnDiskChangedStatus}}}))};
  EXPECT_FALSE(isHelperRetirement(lookup));
}

TEST(BrokerConnectionIssueRendering, EvidenceNamesTheStageOfTheInnermostPeerFailure) {
  CorvaneZurireviBrowserDiscoveryRecord record;
  record.hostProcessIdentifier = 4242;
  // Details that are no object leave only what the record and the stage add; nothing at all without them.
  EXPECT_EQ(evidenceText(Failure::peerHardenedRuntimeMissing(), &record),
            R"({"publishedHostPid":4242,"stage":"peerSigningInformation"})");
  EXPECT_EQ(evidenceText(Failure::bridgeDisconnected(), nullptr), "{}");
  // Wrapped in the broker's context, the peer failure inside still names its stage.
  const auto wrapped = Failure::inConnectionBroker(Failure::peerSignatureInvalid(kCodeOnDiskChangedStatus),
                                                   "connection.record", true);
  ASSERT_NE(Json(peerValidationEvidenceJSON(wrapped, nullptr)).findString("stage"), nullptr);
  EXPECT_EQ(*Json(peerValidationEvidenceJSON(wrapped, nullptr)).findString("stage"), "peerSignatureValidation");
  EXPECT_TRUE(isHelperRetirement(connectionIssueOf(wrapped, nullptr)));
}

TEST(BrokerConnectionIssueRendering, RecordIdentifiersAreCutAndEmptyOnesLeftOut) {
  CorvaneZurireviBrowserDiscoveryRecord record;
  record.browserInstanceID = std::string(2000, 'b');
  record.connectionID = "";
  const auto issue =
      connectionIssueOf(Failure::discoveryRecordInvalid("/run/record.json", "record-schema-invalid"), &record);
  EXPECT_EQ(issue.browserInstanceID, std::string(1024, 'b'));
  EXPECT_EQ(issue.connectionID, std::nullopt);
  EXPECT_EQ(issue.reason, "browserProgram.discoveryRecordInvalid");
  EXPECT_EQ(issue.evidence, "record-schema-invalid");
}

}  // namespace
}  // namespace browser_provider

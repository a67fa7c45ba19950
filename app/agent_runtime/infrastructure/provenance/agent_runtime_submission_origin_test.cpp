#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_origin.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_initial_user_message_evidence.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_queued_submission_id.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_unavailability.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_user_message_item_id.hpp"
#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using testing::kGeneration;
const AgentRuntimeGeneration kOtherGeneration{foundation::Uuid::random()};

using testing::thread;
using testing::turn;

AgentSubmissionProvenanceIntent intent(AgentSubmissionAttemptKind kind) {
  return {"bridge-1", kind, AgentSubmissionSourceSnapshot::none(),
          AgentSubmissionProvenanceIntentDisposition::unavailable(
              AgentSubmissionProvenanceIntentUnavailability::sourceConflict)};
}

VadedJSONValue turnParams(std::string threadText, VadedJSONValue clientID) {
  return VadedJSONValue(VadedJSONObject{{"threadId", VadedJSONValue(std::move(threadText))},
                                        {"clientUserMessageId", std::move(clientID)},
                                        {"input", VadedJSONValue(VadedJSONArray{})}});
}

struct RequestCase {
  std::string label;
  std::function<void(AgentRuntimeSubmissionRequest&, VadedJSONValue&)> change;
  bool hasOrigin;
};

TEST(AgentRuntimeSubmissionOrigin, IsBuiltOnlyForQualifyingRequests) {
  using Kind = AgentSubmissionAttemptKind;
  const std::vector<RequestCase> cases{
      {"direct turn", [](auto&, auto&) {}, true},
      {"first message turn", [](auto& r, auto&) { r.intent = intent(Kind::firstMessageTurn); }, true},
      {"bound first turn", [](auto& r, auto&) { r.intent = intent(Kind::boundFirstTurn); }, true},
      {"queue add", [](auto& r, auto&) { r.method = AgentRuntimeMethod::threadQueueAdd; r.intent = intent(Kind::queueAdd); },
       true},
      {"no intent", [](auto& r, auto&) { r.intent.reset(); }, false},
      {"no current generation", [](auto& r, auto&) { r.currentGeneration.reset(); }, false},
      {"stale generation", [](auto& r, auto&) { r.currentGeneration = kOtherGeneration; }, false},
      {"no thread", [](auto& r, auto&) { r.threadID.reset(); }, false},
      {"turn start with queue-add intent", [](auto& r, auto&) { r.intent = intent(Kind::queueAdd); }, false},
      {"queue add with direct-turn intent", [](auto& r, auto&) { r.method = AgentRuntimeMethod::threadQueueAdd; }, false},
      {"steer", [](auto& r, auto&) { r.method = AgentRuntimeMethod::turnSteer; }, false},
      {"params name another thread", [](auto&, auto& p) { p = turnParams("other", VadedJSONValue("client-1")); }, false},
      {"threadId not a string",
       [](auto&, auto& p) {
         p = VadedJSONValue(VadedJSONObject{{"threadId", VadedJSONValue(std::int64_t{1})},
                                            {"clientUserMessageId", VadedJSONValue("client-1")}});
       },
       false},
      {"empty client id", [](auto&, auto& p) { p = turnParams("t", VadedJSONValue("")); }, false},
      {"client id of 129 bytes", [](auto&, auto& p) { p = turnParams("t", VadedJSONValue(std::string(129, 'c'))); }, false},
      {"client id not a string", [](auto&, auto& p) { p = turnParams("t", VadedJSONValue(std::int64_t{5})); }, false},
      {"params not an object", [](auto&, auto& p) { p = VadedJSONValue(VadedJSONArray{}); }, false},
  };
  for (const auto& testCase : cases) {
    VadedJSONValue params = turnParams("t", VadedJSONValue("client-1"));
    AgentRuntimeSubmissionRequest request{VadedRequestOriginID{foundation::Uuid::random()},
                                          AgentRuntimeMethod::turnStart,
                                          kGeneration,
                                          kGeneration,
                                          thread("t"),
                                          intent(Kind::directTurn),
                                          42,
                                          std::nullopt};
    testCase.change(request, params);
    EXPECT_EQ(buildSubmissionOrigin(request, params).has_value(), testCase.hasOrigin) << testCase.label;
  }
}

TEST(AgentRuntimeSubmissionOrigin, TakesItsFieldsFromTheRequestAndTheIntent) {
  const VadedJSONValue params = turnParams("t", VadedJSONValue("client-1"));
  const VadedRequestOriginID originID{foundation::Uuid::random()};
  const auto submitted = intent(AgentSubmissionAttemptKind::queueAdd);
  const AgentRuntimeSubmissionRequest request{
      originID, AgentRuntimeMethod::threadQueueAdd, kGeneration, kGeneration, thread("t"), submitted, 9, std::nullopt};
  EXPECT_EQ(buildSubmissionOrigin(request, params),
            (AgentRuntimeSubmissionOrigin{{kGeneration, {thread("t"), *AgentSubmissionClientUserMessageID::make("client-1")}},
                                          originID,
                                          "bridge-1",
                                          AgentSubmissionAttemptKind::queueAdd,
                                          submitted.source,
                                          submitted.disposition,
                                          AgentRuntimeMethod::threadQueueAdd,
                                          9}));
}

TEST(AgentRuntimeSubmissionOrigin, SteeringNamesTheActiveTurnItWasSentInto) {
  const auto steer = [](VadedJSONValue expected, std::optional<AgentTurnID> active, AgentRuntimeMethod method,
                        std::optional<AgentRuntimeGeneration> current) {
    const VadedJSONValue params(VadedJSONObject{{"threadId", VadedJSONValue("t")}, {"expectedTurnId", std::move(expected)}});
    const AgentRuntimeSubmissionRequest request{VadedRequestOriginID{foundation::Uuid::random()},
                                                method,
                                                kGeneration,
                                                current,
                                                thread("t"),
                                                std::nullopt,
                                                0,
                                                std::move(active)};
    return steeredTurnKey(request, params);
  };
  EXPECT_EQ(steer(VadedJSONValue("turn-1"), turn("turn-1"), AgentRuntimeMethod::turnSteer, kGeneration),
            (AgentRuntimeTurnSubmissionKey{kGeneration, thread("t"), turn("turn-1")}));
  EXPECT_FALSE(steer(VadedJSONValue("turn-2"), turn("turn-1"), AgentRuntimeMethod::turnSteer, kGeneration));
  EXPECT_FALSE(steer(VadedJSONValue("turn-1"), std::nullopt, AgentRuntimeMethod::turnSteer, kGeneration));
  EXPECT_FALSE(steer(VadedJSONValue(std::int64_t{1}), turn("turn-1"), AgentRuntimeMethod::turnSteer, kGeneration));
  EXPECT_FALSE(steer(VadedJSONValue("turn-1"), turn("turn-1"), AgentRuntimeMethod::turnStart, kGeneration));
  EXPECT_FALSE(steer(VadedJSONValue("turn-1"), turn("turn-1"), AgentRuntimeMethod::turnSteer, kOtherGeneration));
  EXPECT_FALSE(steer(VadedJSONValue("turn-1"), turn("turn-1"), AgentRuntimeMethod::turnSteer, std::nullopt));
}

TEST(AgentRuntimeSubmissionOrigin, ItemAndQueuedSubmissionIDsAreOneTo256Bytes) {
  for (const std::string& text : {std::string(), std::string(257, 'i')}) {
    EXPECT_FALSE(AgentRuntimeUserMessageItemID::make(text)) << text.size();
    EXPECT_FALSE(AgentRuntimeQueuedSubmissionID::make(text)) << text.size();
  }
  for (const std::string& text : {std::string("i"), std::string(256, 'i')}) {
    EXPECT_EQ(AgentRuntimeUserMessageItemID::make(text)->rawValue(), text);
    EXPECT_EQ(AgentRuntimeQueuedSubmissionID::make(text)->rawValue(), text);
  }
}

TEST(AgentRuntimeSubmissionOrigin, LiveAndResumeEvidenceOfOneItemDiffer) {
  using Identity = AgentRuntimeInitialUserMessageItemIdentity;
  const auto item = *AgentRuntimeUserMessageItemID::make("item-1");
  const AgentRuntimeTurnSubmissionKey turnKey{kGeneration, thread("t"), turn("turn-1")};
  const auto client = *AgentSubmissionClientUserMessageID::make("client-1");
  const AgentRuntimeInitialUserMessageEvidence live{turnKey, client, {Identity::Case::liveNotification, item}};
  const AgentRuntimeInitialUserMessageEvidence resumed{turnKey, client, {Identity::Case::resumeProjection, item}};
  EXPECT_NE(live, resumed);
  EXPECT_EQ(live.candidateKey(), resumed.candidateKey());
  EXPECT_EQ(live.candidateKey(), (AgentRuntimeSubmissionCandidateKey{kGeneration, {thread("t"), client}}));
}

TEST(AgentRuntimeSubmissionOrigin, UnavailabilityCodesAreTheCaseNamesInOrder) {
  const std::vector<std::string_view> codes{"runtimeGenerationUnavailable",
                                            "runtimeGenerationMismatch",
                                            "turnNotObserved",
                                            "submissionCandidateUnavailable",
                                            "requestRejected",
                                            "invalidAuthoritativeResponse",
                                            "submissionSourceConflict",
                                            "conflictingRequestOrigins",
                                            "conflictingAuthoritativeIdentity",
                                            "multipleTurnsForSubmission",
                                            "turnCompletedBeforeAssociation",
                                            "resumeSnapshotInitialUserMessageUnavailable",
                                            "steeringMessageCannotEstablishInitialProvenance",
                                            "capacityExceeded"};
  const auto& all = allAgentRuntimeTurnSubmissionUnavailabilities();
  ASSERT_EQ(all.size(), codes.size());
  for (std::size_t index = 0; index < all.size(); ++index) {
    EXPECT_EQ(static_cast<std::size_t>(all[index]), index);
    EXPECT_EQ(code(all[index]), codes[index]);
  }
}

}  // namespace
}  // namespace wayfern

#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_provenance_ledger.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using LedgerOutcome = AgentRuntimeTurnSubmissionLedgerOutcome;
using Resolution = AgentRuntimeTurnSubmissionResolution;
using TurnUnavailability = AgentRuntimeTurnSubmissionUnavailability;
using ItemIdentity = AgentRuntimeInitialUserMessageItemIdentity;
using Disposition = AgentSubmissionProvenanceIntentDisposition;

class ProvenanceLedger : public ::testing::Test {
 protected:
  AgentRuntimeTurnSubmissionProvenanceLedger ledger{4096};
  AgentRuntimeGeneration generation{foundation::Uuid::random()};

  static VadedRequestOriginID newOrigin() { return VadedRequestOriginID{foundation::Uuid::random()}; }

  AgentRuntimeSubmissionCandidateKey candidateKey(std::string_view client, std::string_view thread = "t") const {
    return {generation, {testing::thread(thread), *AgentSubmissionClientUserMessageID::make(client)}};
  }
  AgentRuntimeSubmissionOrigin origin(const VadedRequestOriginID& id, std::string_view client,
                                      Disposition disposition = Disposition::eligible(),
                                      AgentRuntimeMethod method = AgentRuntimeMethod::turnStart) const {
    const auto kind =
        method == AgentRuntimeMethod::turnStart ? AgentSubmissionAttemptKind::directTurn : AgentSubmissionAttemptKind::queueAdd;
    return {candidateKey(client), id, "bridge", kind, AgentSubmissionSourceSnapshot::none(), disposition, method, 3};
  }
  AgentRuntimeTurnSubmissionKey turn(std::string_view id, std::string_view thread = "t") const {
    return {generation, testing::thread(thread), *AgentTurnID::initValidatingAppServerValue(id)};
  }
  AgentRuntimeSubmissionAcceptance answered(std::string_view turnID) const {
    return AgentRuntimeSubmissionAcceptance::turnStartResponse(turn(turnID));
  }
  static AgentRuntimeSubmissionAcceptance queued(std::string_view id) {
    return AgentRuntimeSubmissionAcceptance::queueAddResponse(*AgentRuntimeQueuedSubmissionID::make(id));
  }
  AgentRuntimeInitialUserMessageEvidence item(std::string_view turnID, std::string_view client,
                                              ItemIdentity::Case seen = ItemIdentity::Case::liveNotification) const {
    return {turn(turnID), *AgentSubmissionClientUserMessageID::make(client),
            {seen, *AgentRuntimeUserMessageItemID::make("item-" + std::string(turnID))}};
  }
  std::optional<TurnUnavailability> candidateReason(std::string_view client) const {
    const auto* record = ledger.candidate(candidateKey(client));
    return record ? record->unavailability : std::nullopt;
  }
  Resolution resolution(std::string_view turnID) const { return ledger.resolution(turn(turnID)); }
};

// The three facts of a "turn/start" submission, and of a "thread/queue/add" one, in every order:
// the turn is associated exactly when the last of them arrives.
TEST_F(ProvenanceLedger, AssociatesOnTheLastFactWhateverTheOrder) {
  for (const bool queuedSubmission : {false, true}) {
    std::array<int, 3> order{0, 1, 2};
    do {
      ledger.clearGenerationState();
      const auto id = newOrigin();
      const auto submitted = queuedSubmission
                                 ? origin(id, "c1", Disposition::eligible(), AgentRuntimeMethod::threadQueueAdd)
                                 : origin(id, "c1");
      const auto acceptance = queuedSubmission ? queued("q1") : answered("T");
      ASSERT_EQ(ledger.recordCandidate(submitted), LedgerOutcome::recorded());
      const std::array<std::function<LedgerOutcome()>, 3> facts{
          [&] { return ledger.recordAcceptance(id, acceptance); },
          [&] { return ledger.recordTurnStarted(turn("T")); },
          [&] { return ledger.observeInitialUserMessage(item("T", "c1")); },
      };
      const std::string label = std::string(queuedSubmission ? "queue add " : "turn start ") +
                                std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
      for (std::size_t step = 0; step < order.size(); ++step) {
        const LedgerOutcome outcome = facts[static_cast<std::size_t>(order[step])]();
        EXPECT_EQ(outcome.kind == LedgerOutcome::Case::associated, step == 2) << label << " step " << step;
        EXPECT_NE(outcome.kind, LedgerOutcome::Case::unavailable) << label << " step " << step;
      }
      const Resolution answer = resolution("T");
      const auto* provenance = answer.provenance();
      ASSERT_NE(provenance, nullptr) << label;
      EXPECT_EQ(*provenance, (AgentRuntimeTurnSubmissionProvenance{turn("T"), submitted, acceptance,
                                                                   item("T", "c1").itemIdentity}))
          << label;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(ProvenanceLedger, ItemBeforeAnswerAwaitsTheAnswerAndTheStart) {
  const auto id = newOrigin();
  ledger.recordCandidate(origin(id, "c1"));
  EXPECT_EQ(ledger.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::pending());
  EXPECT_EQ(resolution("T"), Resolution::awaitingAuthoritativeResponse());
  EXPECT_EQ(ledger.recordAcceptance(id, answered("T")), LedgerOutcome::pending());
  EXPECT_EQ(ledger.recordTurnStarted(turn("T")), LedgerOutcome::associated());
  EXPECT_EQ(ledger.recordTurnStarted(turn("T")), LedgerOutcome::unchanged());
  EXPECT_EQ(ledger.recordAcceptance(id, answered("T")), LedgerOutcome::unchanged());
  EXPECT_EQ(ledger.recordTurnCompleted(turn("T")), LedgerOutcome::unchanged());
  EXPECT_EQ(resolution("T").kind(), Resolution::Case::associated);
}

TEST_F(ProvenanceLedger, NewTurnsAwaitTheirInitialUserMessage) {
  EXPECT_EQ(ledger.recordTurnStarted(turn("T")), LedgerOutcome::recorded());
  EXPECT_EQ(resolution("T"), Resolution::awaitingInitialUserMessage());
  EXPECT_EQ(resolution("unknown"), Resolution::unavailable(TurnUnavailability::turnNotObserved));
}

TEST_F(ProvenanceLedger, TurnCompletedBeforeItsAnswerStaysUnavailable) {
  const auto id = newOrigin();
  ledger.recordCandidate(origin(id, "c1"));
  ledger.observeInitialUserMessage(item("T", "c1"));
  ledger.recordTurnStarted(turn("T"));
  EXPECT_EQ(ledger.recordTurnCompleted(turn("T")),
            LedgerOutcome::unavailable(TurnUnavailability::turnCompletedBeforeAssociation));
  EXPECT_EQ(ledger.recordAcceptance(id, answered("T")),
            LedgerOutcome::unavailable(TurnUnavailability::turnCompletedBeforeAssociation));
  EXPECT_EQ(resolution("T"), Resolution::unavailable(TurnUnavailability::turnCompletedBeforeAssociation));
}

TEST_F(ProvenanceLedger, CompletionOfAnUnknownTurnSealsIt) {
  EXPECT_EQ(ledger.recordTurnCompleted(turn("T")),
            LedgerOutcome::unavailable(TurnUnavailability::turnCompletedBeforeAssociation));
  EXPECT_EQ(ledger.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::ignored());
  EXPECT_EQ(ledger.recordUnavailability(turn("T"), TurnUnavailability::steeringMessageCannotEstablishInitialProvenance),
            LedgerOutcome::ignored());
  EXPECT_EQ(resolution("T"), Resolution::unavailable(TurnUnavailability::turnCompletedBeforeAssociation));
}

TEST_F(ProvenanceLedger, TwoTurnsClaimingOneMessageAreBothUnavailable) {
  const auto id = newOrigin();
  ledger.recordCandidate(origin(id, "c1", Disposition::eligible(), AgentRuntimeMethod::threadQueueAdd));
  ledger.recordAcceptance(id, queued("q1"));
  ledger.recordTurnStarted(turn("T1"));
  ASSERT_EQ(ledger.observeInitialUserMessage(item("T1", "c1")), LedgerOutcome::associated());
  EXPECT_EQ(ledger.observeInitialUserMessage(item("T2", "c1")),
            LedgerOutcome::unavailable(TurnUnavailability::multipleTurnsForSubmission));
  EXPECT_EQ(resolution("T1"), Resolution::unavailable(TurnUnavailability::multipleTurnsForSubmission));
  EXPECT_EQ(resolution("T2"), Resolution::unavailable(TurnUnavailability::multipleTurnsForSubmission));
  EXPECT_EQ(candidateReason("c1"), TurnUnavailability::multipleTurnsForSubmission);
}

TEST_F(ProvenanceLedger, RecordingOneOriginTwice) {
  const auto id = newOrigin();
  const auto first = origin(id, "c1");
  ASSERT_EQ(ledger.recordCandidate(first), LedgerOutcome::recorded());
  EXPECT_EQ(ledger.recordCandidate(first), LedgerOutcome::unchanged());
  ASSERT_EQ(ledger.recordCandidate(origin(newOrigin(), "c2")), LedgerOutcome::recorded());
  EXPECT_EQ(ledger.recordCandidate(origin(id, "c2")),
            LedgerOutcome::unavailable(TurnUnavailability::conflictingRequestOrigins));
  EXPECT_EQ(candidateReason("c1"), TurnUnavailability::conflictingRequestOrigins);
  EXPECT_EQ(candidateReason("c2"), TurnUnavailability::conflictingRequestOrigins);
}

TEST_F(ProvenanceLedger, OneOriginWithChangedDataConflictsWithItself) {
  const auto id = newOrigin();
  auto first = origin(id, "c1");
  ledger.recordCandidate(first);
  first.bridgeRequestID = "another bridge";
  EXPECT_EQ(ledger.recordCandidate(first), LedgerOutcome::unavailable(TurnUnavailability::conflictingRequestOrigins));
  EXPECT_EQ(ledger.candidateCount(), 1u);
}

// A message submitted again by another request: the earlier candidate takes the new request's reason.
TEST_F(ProvenanceLedger, OneMessageFromTwoOrigins) {
  struct Case {
    Disposition secondDisposition;
    TurnUnavailability reason;
  };
  const std::vector<Case> cases{
      {Disposition::eligible(), TurnUnavailability::conflictingRequestOrigins},
      {Disposition::unavailable(AgentSubmissionProvenanceIntentUnavailability::sourceConflict),
       TurnUnavailability::submissionSourceConflict},
      {Disposition::unavailable(AgentSubmissionProvenanceIntentUnavailability::shadowCapacityExceeded),
       TurnUnavailability::capacityExceeded},
  };
  for (const auto& [disposition, reason] : cases) {
    ledger.clearGenerationState();
    const auto firstID = newOrigin();
    ledger.recordCandidate(origin(firstID, "c1"));
    ledger.recordTurnStarted(turn("T"));
    ledger.observeInitialUserMessage(item("T", "c1"));
    const auto secondID = newOrigin();
    EXPECT_EQ(ledger.recordCandidate(origin(secondID, "c1", disposition)), LedgerOutcome::unavailable(reason))
        << code(reason);
    EXPECT_EQ(candidateReason("c1"), reason);
    EXPECT_EQ(resolution("T"), Resolution::unavailable(reason));
    // The second request was not indexed: its answer names no candidate.
    EXPECT_EQ(ledger.recordAcceptance(secondID, answered("T")),
              LedgerOutcome::unavailable(TurnUnavailability::submissionCandidateUnavailable));
    EXPECT_EQ(ledger.recordAcceptance(firstID, answered("T")), LedgerOutcome::unavailable(reason));
  }
}

TEST_F(ProvenanceLedger, UnavailableIntentsMakeTheirTurnsUnavailable) {
  const std::vector<std::pair<AgentSubmissionProvenanceIntentUnavailability, TurnUnavailability>> cases{
      {AgentSubmissionProvenanceIntentUnavailability::sourceConflict, TurnUnavailability::submissionSourceConflict},
      {AgentSubmissionProvenanceIntentUnavailability::shadowCapacityExceeded, TurnUnavailability::capacityExceeded},
  };
  for (const auto& [intentReason, reason] : cases) {
    ledger.clearGenerationState();
    const auto id = newOrigin();
    EXPECT_EQ(ledger.recordCandidate(origin(id, "c1", Disposition::unavailable(intentReason))),
              LedgerOutcome::unavailable(reason));
    EXPECT_EQ(ledger.recordAcceptance(id, answered("T")), LedgerOutcome::unavailable(reason));
    ledger.recordTurnStarted(turn("T"));
    EXPECT_EQ(ledger.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::unavailable(reason));
    EXPECT_EQ(resolution("T"), Resolution::unavailable(reason)) << code(reason);
  }
}

TEST_F(ProvenanceLedger, ADifferentSecondAnswerUndoesTheAssociation) {
  const auto id = newOrigin();
  ledger.recordCandidate(origin(id, "c1"));
  ledger.recordAcceptance(id, answered("T"));
  ledger.recordTurnStarted(turn("T"));
  ASSERT_EQ(ledger.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::associated());
  EXPECT_EQ(ledger.recordAcceptance(id, answered("T2")),
            LedgerOutcome::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity));
  EXPECT_EQ(resolution("T"), Resolution::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity));
  EXPECT_EQ(candidateReason("c1"), TurnUnavailability::conflictingAuthoritativeIdentity);
}

TEST_F(ProvenanceLedger, RejectedRequests) {
  EXPECT_EQ(ledger.recordRequestRejected(newOrigin()), LedgerOutcome::unchanged());

  const auto rejected = newOrigin();
  ledger.recordCandidate(origin(rejected, "c1"));
  ledger.recordTurnStarted(turn("T"));
  ledger.observeInitialUserMessage(item("T", "c1"));
  EXPECT_EQ(ledger.recordRequestRejected(rejected), LedgerOutcome::unavailable(TurnUnavailability::requestRejected));
  EXPECT_EQ(resolution("T"), Resolution::unavailable(TurnUnavailability::requestRejected));

  // An accepted request cannot also have been rejected.
  const auto accepted = newOrigin();
  ledger.recordCandidate(origin(accepted, "c2"));
  ledger.recordTurnStarted(turn("T2"));
  ledger.recordAcceptance(accepted, answered("T2"));
  ASSERT_EQ(ledger.observeInitialUserMessage(item("T2", "c2")), LedgerOutcome::associated());
  EXPECT_EQ(ledger.recordRequestRejected(accepted),
            LedgerOutcome::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity));
  EXPECT_EQ(resolution("T2"), Resolution::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity));
}

TEST_F(ProvenanceLedger, InvalidAnswers) {
  EXPECT_EQ(ledger.recordInvalidAuthoritativeResponse(newOrigin()), LedgerOutcome::unchanged());
  const auto id = newOrigin();
  ledger.recordCandidate(origin(id, "c1"));
  EXPECT_EQ(ledger.recordInvalidAuthoritativeResponse(id),
            LedgerOutcome::unavailable(TurnUnavailability::invalidAuthoritativeResponse));
  ledger.recordTurnStarted(turn("T"));
  EXPECT_EQ(ledger.observeInitialUserMessage(item("T", "c1")),
            LedgerOutcome::unavailable(TurnUnavailability::invalidAuthoritativeResponse));
  EXPECT_EQ(ledger.recordAcceptance(id, answered("T")),
            LedgerOutcome::unavailable(TurnUnavailability::invalidAuthoritativeResponse));
}

TEST_F(ProvenanceLedger, AnswersThatNameNoCandidate) {
  EXPECT_EQ(ledger.recordAcceptance(newOrigin(), answered("T")),
            LedgerOutcome::unavailable(TurnUnavailability::submissionCandidateUnavailable));
  ledger.recordTurnStarted(turn("T"));
  EXPECT_EQ(ledger.observeInitialUserMessage(item("T", "never-sent")),
            LedgerOutcome::unavailable(TurnUnavailability::submissionCandidateUnavailable));
  EXPECT_EQ(resolution("T"), Resolution::unavailable(TurnUnavailability::submissionCandidateUnavailable));
}

TEST_F(ProvenanceLedger, ConflictingAuthoritativeIdentities) {
  struct Case {
    std::string label;
    std::function<LedgerOutcome(AgentRuntimeTurnSubmissionProvenanceLedger&, const VadedRequestOriginID&,
                          const VadedRequestOriginID&)>
        facts;
  };
  const std::vector<Case> cases{
      {"two answers name one turn",
       [&](auto& l, auto& a, auto& b) {
         l.recordAcceptance(a, answered("T"));
         return l.recordAcceptance(b, answered("T"));
       }},
      {"answer names a turn whose item named another message",
       [&](auto& l, auto&, auto& b) {
         l.observeInitialUserMessage(item("T", "c1"));
         return l.recordAcceptance(b, answered("T"));
       }},
      {"item names another message than the answer",
       [&](auto& l, auto& a, auto&) {
         l.recordAcceptance(a, answered("T"));
         return l.observeInitialUserMessage(item("T", "c2"));
       }},
  };
  for (const auto& testCase : cases) {
    ledger.clearGenerationState();
    const auto a = newOrigin();
    const auto b = newOrigin();
    ledger.recordCandidate(origin(a, "c1"));
    ledger.recordCandidate(origin(b, "c2"));
    ledger.recordTurnStarted(turn("T"));
    EXPECT_EQ(testCase.facts(ledger, a, b),
              LedgerOutcome::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity))
        << testCase.label;
    EXPECT_EQ(resolution("T"), Resolution::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity))
        << testCase.label;
    EXPECT_EQ(candidateReason("c1"), TurnUnavailability::conflictingAuthoritativeIdentity) << testCase.label;
    EXPECT_EQ(candidateReason("c2"), TurnUnavailability::conflictingAuthoritativeIdentity) << testCase.label;
  }
}

TEST_F(ProvenanceLedger, TwoQueueAnswersNamingOneQueuedSubmissionConflict) {
  const auto a = newOrigin();
  const auto b = newOrigin();
  ledger.recordCandidate(origin(a, "c1", Disposition::eligible(), AgentRuntimeMethod::threadQueueAdd));
  ledger.recordCandidate(origin(b, "c2", Disposition::eligible(), AgentRuntimeMethod::threadQueueAdd));
  EXPECT_EQ(ledger.recordAcceptance(a, queued("q")), LedgerOutcome::pending());
  EXPECT_EQ(ledger.recordAcceptance(b, queued("q")),
            LedgerOutcome::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity));
  EXPECT_EQ(candidateReason("c1"), TurnUnavailability::conflictingAuthoritativeIdentity);
  EXPECT_EQ(candidateReason("c2"), TurnUnavailability::conflictingAuthoritativeIdentity);
}

TEST_F(ProvenanceLedger, AnAnswerNamingATurnOfAnotherThreadConflicts) {
  const auto id = newOrigin();
  ledger.recordCandidate(origin(id, "c1"));
  EXPECT_EQ(ledger.recordAcceptance(id, AgentRuntimeSubmissionAcceptance::turnStartResponse(turn("T", "other"))),
            LedgerOutcome::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity));
  EXPECT_EQ(candidateReason("c1"), TurnUnavailability::conflictingAuthoritativeIdentity);
  EXPECT_EQ(ledger.turnRecordCount(), 0u);
}

TEST_F(ProvenanceLedger, ResumeAnswers) {
  const auto id = newOrigin();
  ledger.recordCandidate(origin(id, "c1"));
  ledger.recordAcceptance(id, answered("T"));
  // A resume answer shows the turn in progress, so it has started.
  EXPECT_EQ(ledger.observeResumeProjection(item("T", "c1", ItemIdentity::Case::resumeProjection)),
            LedgerOutcome::associated());
  EXPECT_EQ(resolution("T").provenance()->initialUserMessageItemIdentity.kind, ItemIdentity::Case::resumeProjection);
  // Seen again, now live: the sealed turn keeps what it had.
  EXPECT_EQ(ledger.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::ignored());
}

TEST_F(ProvenanceLedger, AResumeAnswerKeepsTheLiveEvidenceOfTheSameMessage) {
  const auto id = newOrigin();
  ledger.recordCandidate(origin(id, "c1"));
  ledger.recordAcceptance(id, answered("T"));
  ledger.recordTurnStarted(turn("T"));
  ASSERT_EQ(ledger.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::associated());
  EXPECT_EQ(ledger.observeResumeProjection(item("T", "c1", ItemIdentity::Case::resumeProjection)),
            LedgerOutcome::unchanged());
  EXPECT_EQ(resolution("T").provenance()->initialUserMessageItemIdentity.kind, ItemIdentity::Case::liveNotification);
  EXPECT_EQ(ledger.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::unchanged());
}

TEST_F(ProvenanceLedger, AResumeAnswerNamingAnotherMessageConflicts) {
  const auto a = newOrigin();
  ledger.recordCandidate(origin(a, "c1"));
  ledger.recordCandidate(origin(newOrigin(), "c2"));
  ledger.recordTurnStarted(turn("T"));
  ledger.observeInitialUserMessage(item("T", "c1"));
  EXPECT_EQ(ledger.observeResumeProjection(item("T", "c2", ItemIdentity::Case::resumeProjection)),
            LedgerOutcome::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity));
  EXPECT_EQ(resolution("T"), Resolution::unavailable(TurnUnavailability::conflictingAuthoritativeIdentity));
  EXPECT_EQ(candidateReason("c1"), TurnUnavailability::conflictingAuthoritativeIdentity);
  EXPECT_EQ(candidateReason("c2"), TurnUnavailability::conflictingAuthoritativeIdentity);
}

TEST_F(ProvenanceLedger, AResumeAnswerForATurnSealedWithoutMessage) {
  ledger.recordUnavailability(turn("T"), TurnUnavailability::submissionCandidateUnavailable);
  EXPECT_EQ(ledger.observeResumeProjection(item("T", "c1", ItemIdentity::Case::resumeProjection)),
            LedgerOutcome::unavailable(TurnUnavailability::submissionCandidateUnavailable));
}

TEST_F(ProvenanceLedger, LostProvenanceIsRecordedOnceAndSealsTheTurn) {
  for (const TurnUnavailability reason : {TurnUnavailability::steeringMessageCannotEstablishInitialProvenance,
                                          TurnUnavailability::resumeSnapshotInitialUserMessageUnavailable,
                                          TurnUnavailability::submissionCandidateUnavailable}) {
    ledger.clearGenerationState();
    const auto id = newOrigin();
    ledger.recordCandidate(origin(id, "c1"));
    EXPECT_EQ(ledger.recordUnavailability(turn("T"), reason), LedgerOutcome::unavailable(reason)) << code(reason);
    EXPECT_EQ(ledger.recordUnavailability(turn("T"), TurnUnavailability::turnNotObserved), LedgerOutcome::ignored());
    EXPECT_EQ(ledger.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::ignored());
    EXPECT_EQ(ledger.recordTurnStarted(turn("T")), LedgerOutcome::unavailable(reason));
    EXPECT_EQ(ledger.recordAcceptance(id, answered("T")), LedgerOutcome::unavailable(reason));
    EXPECT_EQ(resolution("T"), Resolution::unavailable(reason));
  }
}

TEST_F(ProvenanceLedger, ARefusedCandidateIsReportedAsLostNotAbsent) {
  AgentRuntimeTurnSubmissionProvenanceLedger small(1);
  const auto firstID = newOrigin();
  ASSERT_EQ(small.recordCandidate(origin(firstID, "c1")), LedgerOutcome::recorded());
  EXPECT_EQ(small.recordCandidate(origin(newOrigin(), "c2")), LedgerOutcome::capacityExceeded(1));
  EXPECT_TRUE(small.candidateCapacityExceeded());
  EXPECT_EQ(small.observeInitialUserMessage(item("T", "c2")),
            LedgerOutcome::unavailable(TurnUnavailability::capacityExceeded));
  EXPECT_EQ(small.resolution(turn("T")), Resolution::unavailable(TurnUnavailability::capacityExceeded));
}

TEST_F(ProvenanceLedger, ARefusedTurnRecordIsReportedAsLostNotAbsent) {
  AgentRuntimeTurnSubmissionProvenanceLedger small(1);
  ASSERT_EQ(small.recordTurnStarted(turn("T1")), LedgerOutcome::recorded());
  EXPECT_EQ(small.resolution(turn("T2")), Resolution::unavailable(TurnUnavailability::turnNotObserved));
  const std::vector<std::pair<std::string, std::function<LedgerOutcome()>>> refusals{
      {"started", [&] { return small.recordTurnStarted(turn("T2")); }},
      {"completed", [&] { return small.recordTurnCompleted(turn("T2")); }},
      {"item", [&] { return small.observeInitialUserMessage(item("T2", "c1")); }},
      {"resume", [&] { return small.observeResumeProjection(item("T2", "c1", ItemIdentity::Case::resumeProjection)); }},
      {"lost",
       [&] { return small.recordUnavailability(turn("T2"), TurnUnavailability::submissionCandidateUnavailable); }},
  };
  for (const auto& [label, refusal] : refusals) EXPECT_EQ(refusal(), LedgerOutcome::capacityExceeded(1)) << label;
  EXPECT_TRUE(small.turnRecordCapacityExceeded());
  EXPECT_EQ(small.resolution(turn("T2")), Resolution::unavailable(TurnUnavailability::capacityExceeded));
  EXPECT_EQ(small.resolution(turn("T1")), Resolution::awaitingInitialUserMessage());

  const auto id = newOrigin();
  small.recordCandidate(origin(id, "c1"));
  EXPECT_EQ(small.recordAcceptance(id, answered("T3")), LedgerOutcome::capacityExceeded(1));
  EXPECT_EQ(small.candidate(candidateKey("c1"))->unavailability, TurnUnavailability::capacityExceeded);
}

TEST_F(ProvenanceLedger, HoldsFourThousandNinetySixOfEachAndEvictsNothing) {
  ASSERT_EQ(ledger.maximumRecordCount(), 4096u);
  for (int index = 0; index < 4096; ++index) {
    const std::string name = std::to_string(index);
    ASSERT_EQ(ledger.recordCandidate(origin(newOrigin(), "c" + name)), LedgerOutcome::recorded());
    ASSERT_EQ(ledger.recordTurnStarted(turn("T" + name)), LedgerOutcome::recorded());
  }
  EXPECT_EQ(ledger.recordCandidate(origin(newOrigin(), "c-late")), LedgerOutcome::capacityExceeded(4096));
  EXPECT_EQ(ledger.recordTurnStarted(turn("T-late")), LedgerOutcome::capacityExceeded(4096));
  EXPECT_EQ(ledger.candidateCount(), 4096u);
  EXPECT_EQ(ledger.turnRecordCount(), 4096u);
  EXPECT_NE(ledger.candidate(candidateKey("c0")), nullptr);
  EXPECT_EQ(resolution("T0"), Resolution::awaitingInitialUserMessage());
}

TEST_F(ProvenanceLedger, AGenerationChangeForgetsEverything) {
  AgentRuntimeTurnSubmissionProvenanceLedger small(1);
  const auto id = newOrigin();
  small.recordCandidate(origin(id, "c1"));
  small.recordCandidate(origin(newOrigin(), "c2"));
  small.recordAcceptance(id, answered("T"));
  small.recordTurnStarted(turn("T"));
  ASSERT_EQ(small.observeInitialUserMessage(item("T", "c1")), LedgerOutcome::associated());
  small.recordTurnStarted(turn("T2"));
  ASSERT_TRUE(small.candidateCapacityExceeded() && small.turnRecordCapacityExceeded());

  small.clearGenerationState();
  EXPECT_EQ(small.maximumRecordCount(), 1u);
  EXPECT_FALSE(small.candidateCapacityExceeded());
  EXPECT_FALSE(small.turnRecordCapacityExceeded());
  EXPECT_EQ(small.resolution(turn("T")), Resolution::unavailable(TurnUnavailability::turnNotObserved));
  EXPECT_EQ(small.resolution(turn("T2")), Resolution::unavailable(TurnUnavailability::turnNotObserved));
  EXPECT_EQ(small.recordAcceptance(id, answered("T")),
            LedgerOutcome::unavailable(TurnUnavailability::submissionCandidateUnavailable));
  EXPECT_EQ(small.recordCandidate(origin(id, "c1")), LedgerOutcome::recorded());
}

}  // namespace
}  // namespace wayfern

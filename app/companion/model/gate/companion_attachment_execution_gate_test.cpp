#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace wayfern {
namespace companion_attachment_execution_gate_test {

using Failure = CompanionAttachmentExecutionGateFailure;
using Reason = CompanionAttachmentRevocationReason;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

struct Attachment {
  CompanionAttachmentExecutionScope scope{SurfaceID::random(),
                                          {foundation::Uuid::random(), foundation::Uuid::random()},
                                          WindowObservationID::random(),
                                          {4101, 2290}};
  CompanionAttachmentExecutionGate gate{scope};

  WindowSnapshotToken token(std::uint64_t revision) const {
    return {scope.observationID, scope.identity, revision, {revision / 2}};
  }
  CompanionAttachmentAdmission authorize(std::uint64_t revision) {
    return gate.authorizeSnapshot(scope.surfaceID, scope.targetContextID, token(revision));
  }
  CompanionAttachmentAdmission current(std::uint64_t revision) const {
    return gate.validateCurrentSnapshot(scope.surfaceID, scope.targetContextID, token(revision));
  }
  CompanionAttachmentAdmission authorized(std::uint64_t revision) const {
    return gate.validateAuthorizedSnapshot(scope.surfaceID, scope.targetContextID, token(revision));
  }
};

std::optional<Failure> refusalOf(const CompanionAttachmentAdmission& admission) {
  if (admission) return std::nullopt;
  return admission.error();
}

// Each row: the revision authorised before (none: a fresh gate), the revision the work carries, and what each
// of the three rules answers. Rows sit at the ends of the unsigned range and around its top bit, where a
// signed or wrapping comparison would answer otherwise.
TEST(CompanionAttachmentExecutionGate, AppliesTheRevisionRulesOverTheWholeUnsignedRange) {
  struct Row {
    std::optional<std::uint64_t> established;
    std::uint64_t revision;
    std::optional<Failure> authorize;
    std::optional<Failure> current;
    std::optional<Failure> authorized;
    std::uint64_t currentAfterwards;
  };
  const Row rows[] = {
      {std::nullopt, 0, std::nullopt, Failure::revisionNotEstablished{}, Failure::revisionNotEstablished{}, 0},
      {std::nullopt, kMax, std::nullopt, Failure::revisionNotEstablished{}, Failure::revisionNotEstablished{}, kMax},
      {7, 7, std::nullopt, std::nullopt, std::nullopt, 7},
      {7, 8, std::nullopt, Failure::revisionMismatch{7, 8}, Failure::revisionMismatch{7, 8}, 8},
      {7, 5, Failure::revisionDecreased{7, 5}, Failure::revisionMismatch{7, 5}, std::nullopt, 7},
      {0, kMax, std::nullopt, Failure::revisionMismatch{0, kMax}, Failure::revisionMismatch{0, kMax}, kMax},
      {kMax, 0, Failure::revisionDecreased{kMax, 0}, Failure::revisionMismatch{kMax, 0}, std::nullopt, kMax},
      {kMax, kMax, std::nullopt, std::nullopt, std::nullopt, kMax},
      {kMax - 1, kMax, std::nullopt, Failure::revisionMismatch{kMax - 1, kMax}, Failure::revisionMismatch{kMax - 1, kMax},
       kMax},
      {kTopBit - 1, kTopBit, std::nullopt, Failure::revisionMismatch{kTopBit - 1, kTopBit},
       Failure::revisionMismatch{kTopBit - 1, kTopBit}, kTopBit},
      {kTopBit, kTopBit - 1, Failure::revisionDecreased{kTopBit, kTopBit - 1},
       Failure::revisionMismatch{kTopBit, kTopBit - 1}, std::nullopt, kTopBit},
      {kTopBit, 1, Failure::revisionDecreased{kTopBit, 1}, Failure::revisionMismatch{kTopBit, 1}, std::nullopt, kTopBit},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "established " << (row.established ? std::to_string(*row.established) : "none")
                                    << ", revision " << row.revision);
    Attachment validating;
    if (row.established) {
      ASSERT_TRUE(validating.authorize(*row.established));
    }
    EXPECT_EQ(refusalOf(validating.current(row.revision)), row.current);
    EXPECT_EQ(refusalOf(validating.authorized(row.revision)), row.authorized);

    Attachment authorizing;
    if (row.established) {
      ASSERT_TRUE(authorizing.authorize(*row.established));
    }
    EXPECT_EQ(refusalOf(authorizing.authorize(row.revision)), row.authorize);
    EXPECT_TRUE(authorizing.current(row.currentAfterwards)) << "the current revision after the authorisation";
  }
}

TEST(CompanionAttachmentExecutionGate, ARefusedAuthorisationKeepsTheCurrentRevision) {
  Attachment attachment;
  ASSERT_TRUE(attachment.authorize(7));
  ASSERT_TRUE(attachment.authorize(7)) << "the same revision twice";
  EXPECT_EQ(refusalOf(attachment.authorize(5)), Failure(Failure::revisionDecreased{7, 5}));
  EXPECT_TRUE(attachment.current(7));
  EXPECT_TRUE(attachment.authorized(5));
}

TEST(CompanionAttachmentExecutionGate, ChecksTheScopeInOrderBeforeTheStateEvenOnceRevoked) {
  Attachment attachment;
  const auto& scope = attachment.scope;
  const SurfaceID otherSurface = SurfaceID::random();
  const SurfaceTargetContextID otherActivation{scope.targetContextID.ownerID, foundation::Uuid::random()};
  const SurfaceTargetContextID otherOwner{foundation::Uuid::random(), scope.targetContextID.activationID};
  const WindowObservationID otherRun = WindowObservationID::random();
  WindowSnapshotToken otherRunAndWindow = attachment.token(3);
  otherRunAndWindow.observationID = otherRun;
  otherRunAndWindow.identity = {4101, 2291};
  WindowSnapshotToken otherProcess = attachment.token(3);
  otherProcess.identity = {4101, 2291};
  WindowSnapshotToken otherWindowNumber = attachment.token(3);
  otherWindowNumber.identity = {4102, 2290};
  struct Case {
    const char* name;
    SurfaceID surface;
    SurfaceTargetContextID context;
    WindowSnapshotToken token;
    Failure refusal;
  };
  const Case cases[] = {
      {"another surface and context", otherSurface, otherOwner, attachment.token(3),
       Failure::surfaceMismatch{scope.surfaceID, otherSurface}},
      {"another activation of the owner", scope.surfaceID, otherActivation, otherRunAndWindow,
       Failure::contextMismatch{scope.targetContextID, otherActivation}},
      {"another owner", scope.surfaceID, otherOwner, attachment.token(3),
       Failure::contextMismatch{scope.targetContextID, otherOwner}},
      {"another observation and window", scope.surfaceID, scope.targetContextID, otherRunAndWindow,
       Failure::observationMismatch{scope.observationID, otherRun}},
      {"another process", scope.surfaceID, scope.targetContextID, otherProcess,
       Failure::identityMismatch{scope.identity, otherProcess.identity}},
      {"another window number", scope.surfaceID, scope.targetContextID, otherWindowNumber,
       Failure::identityMismatch{scope.identity, otherWindowNumber.identity}},
  };
  for (const bool revoked : {false, true}) {
    if (revoked) attachment.gate.revoke(Reason::terminalFailure);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (revoked ? ", revoked" : ""));
      auto& gate = attachment.gate;
      EXPECT_EQ(refusalOf(gate.authorizeSnapshot(c.surface, c.context, c.token)), c.refusal);
      EXPECT_EQ(refusalOf(gate.validateCurrentSnapshot(c.surface, c.context, c.token)), c.refusal);
      EXPECT_EQ(refusalOf(gate.validateAuthorizedSnapshot(c.surface, c.context, c.token)), c.refusal);
      EXPECT_EQ(refusalOf(gate.validateScope(c.surface, c.context, c.token)), c.refusal);
    }
  }
}

TEST(CompanionAttachmentExecutionGate, RevocationIsFinalAndKeepsItsFirstReason) {
  Attachment attachment;
  EXPECT_TRUE(attachment.gate.validateScope(attachment.scope.surfaceID, attachment.scope.targetContextID,
                                            attachment.token(0)))
      << "before any authorisation";
  ASSERT_TRUE(attachment.authorize(4));
  attachment.gate.revoke(Reason::userClosed);
  attachment.gate.revoke(Reason::terminalFailure);
  const Failure revoked = Failure::revoked{Reason::userClosed};
  for (const std::uint64_t revision : {std::uint64_t{3}, std::uint64_t{4}, std::uint64_t{5}, kMax}) {
    SCOPED_TRACE(revision);
    EXPECT_EQ(refusalOf(attachment.authorize(revision)), revoked);
    EXPECT_EQ(refusalOf(attachment.current(revision)), revoked);
    EXPECT_EQ(refusalOf(attachment.authorized(revision)), revoked);
    EXPECT_TRUE(attachment.gate.validateScope(attachment.scope.surfaceID, attachment.scope.targetContextID,
                                              attachment.token(revision)));
  }

  Attachment unauthorised;
  unauthorised.gate.revoke(Reason::targetUnavailable);
  EXPECT_EQ(refusalOf(unauthorised.current(0)), Failure(Failure::revoked{Reason::targetUnavailable}))
      << "revoked wins over a revision never established";
}

// Authorisations from several threads at once: once a revision was authorised, work built from it keeps
// passing the authorised-snapshot rule, so no lower revision that lost a race ever replaces a higher one;
// the current revision ends at the highest authorised.
TEST(CompanionAttachmentExecutionGate, ConcurrentAuthorisationsNeverLowerTheCurrentRevision) {
  Attachment attachment;
  ASSERT_TRUE(attachment.authorize(kTopBit));
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5000;
  std::atomic<std::uint64_t> highest{kTopBit};
  std::atomic<int> lowered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937_64 random(static_cast<std::uint64_t>(t) + 1);
      std::uint64_t ownHighest = kTopBit;
      for (int i = 0; i < kPerThread; ++i) {
        const std::uint64_t revision = random() | kTopBit;  // the upper half, where a signed order breaks
        if (attachment.authorize(revision)) {
          ownHighest = std::max(ownHighest, revision);
          std::uint64_t seen = highest.load();
          while (seen < revision && !highest.compare_exchange_weak(seen, revision)) {
          }
        }
        if (!attachment.authorized(ownHighest)) ++lowered;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(lowered.load(), 0);
  EXPECT_TRUE(attachment.current(highest.load()));
}

}  // namespace companion_attachment_execution_gate_test
}  // namespace wayfern

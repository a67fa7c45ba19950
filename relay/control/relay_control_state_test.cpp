#include "relay/control/relay_control_state.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

const std::string kTokenA = "aaa.bbb.ccc";
const std::string kTokenB = "ddd.eee.fff";
const std::string kRevision = "0123abcd-89AB-cdef-0123-456789abcdef";
const std::string kThread = "11111111-2222-3333-4444-555555555555";
const std::string kTurn = "66666666-7777-8888-9999-aaaaaaaaaaaa";

struct ControlFixture : ::testing::Test {
  RelayControlState state;
  std::uint64_t nextID = 1;
  RelayControlState::TimePoint now{};

  RelayControlAck send(RelayControlCommand command) {
    command.protocolVersion = 2;
    if (command.id == 0) command.id = nextID++;
    return state.apply(command, now);
  }
  RelayControlAck send(std::string action, std::uint64_t epoch, std::string token = {}) {
    return send(RelayControlCommand{.action = std::move(action), .epoch = epoch, .accessToken = std::move(token)});
  }
  std::string corvaneFailure(const std::string& token) { return state.snapshot("Bearer " + token, "corvane").failureCode; }
};

TEST_F(ControlFixture, MakerRotationAcceptsCurrentAndPendingTokensUntilCommitOrAbort) {
  EXPECT_EQ(corvaneFailure(kTokenA), "accountIdentityRejected");
  EXPECT_TRUE(send("prepareCorvane", 1, kTokenA).accepted);
  const auto pending = state.snapshot("Bearer " + kTokenA, "corvane");
  EXPECT_EQ(pending.failureCode, "");
  EXPECT_EQ(pending.snapshot, (RelayRouteSnapshot{"corvane", 1, kTokenA, {}, {}}));
  EXPECT_EQ(send("commitCorvane", 2).code, "invalidCommand");  // not the pending epoch
  EXPECT_EQ(corvaneFailure(kTokenA), "");                      // still pending
  EXPECT_EQ(send("prepareCorvane", 3, kTokenB).code, "credentialRotationPendingOrStale");
  EXPECT_TRUE(send("commitCorvane", 1).accepted);
  EXPECT_TRUE(send("prepareCorvane", 5, kTokenB).accepted);
  EXPECT_EQ(state.snapshot("Bearer " + kTokenA, "corvane").snapshot.corvaneEpoch, 1u);
  EXPECT_EQ(state.snapshot("Bearer " + kTokenB, "corvane").snapshot.corvaneEpoch, 5u);
  EXPECT_TRUE(send("abortCorvane", 5).accepted);
  EXPECT_EQ(corvaneFailure(kTokenB), "accountIdentityRejected");
  EXPECT_EQ(send("prepareCorvane", 1, kTokenB).code, "credentialRotationPendingOrStale");  // stale epoch
  EXPECT_TRUE(send("clearCorvane", 6).accepted);
  EXPECT_EQ(corvaneFailure(kTokenA), "accountIdentityRejected");
}

TEST_F(ControlFixture, GeneralChecksRefuseWithoutUsingTheID) {
  EXPECT_FALSE(send(RelayControlCommand{.id = 5, .action = "prepareCorvane", .epoch = 0, .accessToken = kTokenA}).accepted);
  // The id 5 was not used up by the refused command above.
  EXPECT_TRUE(send(RelayControlCommand{.id = 5, .action = "prepareCorvane", .epoch = 1, .accessToken = kTokenA}).accepted);
  const auto repeated = send(RelayControlCommand{.id = 5, .action = "commitCorvane", .epoch = 1});
  EXPECT_EQ(repeated, (RelayControlAck{5, 1, false, "invalidCommand"}));
  RelayControlCommand wrongVersion{.id = 9, .action = "commitCorvane", .epoch = 1};
  EXPECT_FALSE(state.apply(wrongVersion, now).accepted);
  // A refused command after the general checks still uses up its id.
  EXPECT_FALSE(send(RelayControlCommand{.id = 10, .action = "nonsense", .epoch = 1}).accepted);
  EXPECT_FALSE(send(RelayControlCommand{.id = 10, .action = "commitCorvane", .epoch = 1}).accepted);
}

TEST_F(ControlFixture, MembersAreCheckedPerAction) {
  struct Case {
    RelayControlCommand command;
    std::string code;
  };
  const std::vector<Case> cases = {
      {{.action = "prepareCorvane", .epoch = 1, .accessToken = "aaa.bbb"}, "invalidCommand"},
      {{.action = "prepareCorvane", .epoch = 1, .service = "corvane", .accessToken = kTokenA}, "invalidCommand"},
      {{.action = "setVodiDUD", .epoch = 1, .accessToken = kTokenA, .accountID = std::string(257, 'a'), .credentialRevision = kRevision}, "invalidCommand"},
      {{.action = "setVodiDUD", .epoch = 1, .accessToken = kTokenA, .accountID = "acc.1", .credentialRevision = kRevision}, "invalidCommand"},
      {{.action = "setVodiDUD", .epoch = 1, .accessToken = kTokenA, .accountID = "acc", .credentialRevision = "0123abcd89ABcdef0123456789abcdef"}, "invalidCommand"},
      {{.action = "clearVodiDUD", .epoch = 1, .credentialRevision = kRevision}, "invalidCommand"},
      {{.action = "selectService", .epoch = 1, .service = "Vodidud"}, "invalidCommand"},
      {{.action = "selectService", .epoch = 1, .service = "vodidud", .recovery = MediaRecoveryIdentity{kThread, kTurn}}, "invalidCommand"},
      {{.action = "beginMediaRecovery", .epoch = 1, .recovery = MediaRecoveryIdentity{"thread", kTurn}}, "invalidCommand"},
      {{.action = "selectService", .epoch = 1, .service = "vodidud"}, "applied"},
      {{.action = "selectService", .epoch = 1, .service = "corvane"}, "invalidCommand"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(send(testCase.command).code, testCase.code) << testCase.command.action;
  }
}

TEST_F(ControlFixture, VodiDUDRouteNeedsAMatchingMakerBearerAndAHeldCredential) {
  send("prepareCorvane", 1, kTokenA);
  EXPECT_EQ(state.snapshot("Bearer " + kTokenA, "vodidud").failureCode, "vodiDUDNotConnected");
  EXPECT_EQ(state.snapshot("Bearer " + kTokenB, "nonsense").failureCode, "accountIdentityRejected");
  EXPECT_EQ(state.snapshot("Bearer " + kTokenA, "nonsense").failureCode, "conversationServiceUnresolved");
  EXPECT_TRUE(send(RelayControlCommand{.action = "setVodiDUD", .epoch = 4, .accessToken = kTokenB, .accountID = "acc-1",
                                       .credentialRevision = kRevision})
                  .accepted);
  EXPECT_FALSE(send(RelayControlCommand{.action = "setVodiDUD", .epoch = 4, .accessToken = kTokenA, .accountID = "acc-2",
                                        .credentialRevision = kRevision})
                   .accepted);
  EXPECT_EQ(state.snapshot("Bearer " + kTokenA, "vodidud").snapshot,
            (RelayRouteSnapshot{"vodidud", 0, kTokenB, "acc-1", kRevision}));
  EXPECT_TRUE(send("clearVodiDUD", 5).accepted);
  EXPECT_EQ(state.snapshot("Bearer " + kTokenA, "vodidud").failureCode, "vodiDUDNotConnected");
}

TEST_F(ControlFixture, ClosingWipesCredentialsAndRefusesEverything) {
  send("prepareCorvane", 1, kTokenA);
  state.close();
  EXPECT_EQ(corvaneFailure(kTokenA), "accountIdentityRejected");
  EXPECT_EQ(send("commitCorvane", 1).code, "invalidCommand");
}

TEST_F(ControlFixture, MediaRecoveryBeginsOnlyForARecentRejectionUnderTheCurrentEpoch) {
  send("prepareCorvane", 1, kTokenA);
  send("commitCorvane", 1);
  const RelayControlCommand begin{.action = "beginMediaRecovery", .epoch = 1, .recovery = MediaRecoveryIdentity{kThread, kTurn}};
  EXPECT_FALSE(send(begin).accepted);  // nothing recorded
  state.recordMediaRejection(kThread, kTurn, 1, now);
  now += std::chrono::seconds(600);    // exactly ten minutes still counts
  EXPECT_TRUE(send(begin).accepted);
  EXPECT_FALSE(send(begin).accepted);  // the receipt was consumed
  RelayControlCommand endOther = begin;
  endOther.action = "endMediaRecovery";
  endOther.recovery->failedTurn = kThread;
  EXPECT_FALSE(send(endOther).accepted);
  RelayControlCommand end = begin;
  end.action = "endMediaRecovery";
  EXPECT_TRUE(send(end).accepted);
  EXPECT_TRUE(send(end).accepted);  // no scope left: nothing to refuse
  state.recordMediaRejection(kThread, kTurn, 1, now);
  now += std::chrono::seconds(601);
  EXPECT_FALSE(send(begin).accepted);
}

TEST_F(ControlFixture, RecoveryScopesAdmitOnlyTheirCompactionUnderTheCommittedCredential) {
  send("prepareCorvane", 1, kTokenA);
  send("commitCorvane", 1);
  const RelayRouteSnapshot route{"corvane", 1, kTokenA, {}, {}};
  state.recordMediaRejection(kThread, kTurn, 1, now);
  ASSERT_TRUE(send({.action = "beginMediaRecovery", .epoch = 1, .recovery = MediaRecoveryIdentity{kThread, kTurn}}).accepted);
  auto compaction = [](const std::string& turn, const std::string& trigger = "manual") {
    return R"({"thread_id":")" + kThread + R"(","turn_id":")" + turn + R"(","request_kind":"compaction","Compaction":{"Trigger":")" +
           trigger + R"(","Phase":"standalone_turn"}})";
  };
  const std::string firstCompaction = "aaaaaaaa-7777-8888-9999-aaaaaaaaaaaa";
  EXPECT_EQ(state.matchMediaRecovery(kThread, compaction(firstCompaction, "auto")), nullptr);
  EXPECT_EQ(state.matchMediaRecovery(kThread, compaction(kTurn)), nullptr);  // the failed turn itself
  const auto scope = state.matchMediaRecovery(kThread, compaction(firstCompaction));
  ASSERT_NE(scope, nullptr);
  // Bound: another compaction turn of the thread passes as an ordinary request.
  EXPECT_EQ(state.matchMediaRecovery(kThread, compaction("bbbbbbbb-7777-8888-9999-aaaaaaaaaaaa")), nullptr);
  EXPECT_EQ(state.matchMediaRecovery(kThread, compaction(firstCompaction)), scope);

  EXPECT_EQ(state.recoveryAdmission(route, scope.get(), now), MediaRecoveryAdmission::admitted);
  EXPECT_EQ(state.recoveryAdmission(route, scope.get(), now + std::chrono::seconds(600)),
            MediaRecoveryAdmission::recoveryExpired);
  send("prepareCorvane", 2, kTokenB);  // a pending rotation
  EXPECT_EQ(state.recoveryAdmission(route, scope.get(), now), MediaRecoveryAdmission::accountChanged);
  send("abortCorvane", 2);
  send({.action = "endMediaRecovery", .epoch = 3, .recovery = MediaRecoveryIdentity{kThread, kTurn}});
  EXPECT_EQ(state.recoveryAdmission(route, scope.get(), now), MediaRecoveryAdmission::recoveryExpired);
}

TEST_F(ControlFixture, ContinuationsNeedTheirRecoveryEpochToBeTheCommittedOne) {
  send("prepareCorvane", 1, kTokenA);
  send("commitCorvane", 1);
  const RelayRouteSnapshot route{"corvane", 1, kTokenA, {}, {}};
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"turn_id":"t"})", true},
      {R"({"note":"corvane_media_recovery_epoch"})", true},
      {R"({"corvane_media_recovery_epoch":"1"})", true},
      {R"({"CORVANE_MEDIA_RECOVERY_EPOCH":"1"})", true},
      {R"({"corvane_media_recovery_epoch":1})", false},
      {R"({"corvane_media_recovery_epoch":"0"})", false},
      {R"({"corvane_media_recovery_epoch":"2"})", false},
      {R"({"corvane_media_recovery_epoch":"18446744073709551616"})", false},
      {R"(not json corvane_media_recovery_epoch)", false},
  };
  for (const auto& [metadata, allowed] : cases) EXPECT_EQ(state.allowsMediaContinuation(metadata, route), allowed) << metadata;
  EXPECT_FALSE(state.allowsMediaContinuation(R"({"corvane_media_recovery_epoch":"1"})", {"vodidud", 0, "v", "a", kRevision}));
  send("prepareCorvane", 2, kTokenB);
  send("commitCorvane", 2);
  EXPECT_FALSE(state.allowsMediaContinuation(R"({"corvane_media_recovery_epoch":"1"})", route));
}

TEST_F(ControlFixture, ReceiptsAreKeptForTheCommittedEpochOnlyAndTheOldestIsEvicted) {
  send("prepareCorvane", 1, kTokenA);
  send("commitCorvane", 1);
  state.recordMediaRejection(kThread, kTurn, 2, now);  // not the committed epoch: not kept
  const RelayControlCommand begin{.action = "beginMediaRecovery", .epoch = 1, .recovery = MediaRecoveryIdentity{kThread, kTurn}};
  EXPECT_FALSE(send(begin).accepted);
  state.recordMediaRejection(kThread, kTurn, 1, now);
  for (int index = 0; index < 128; ++index) {
    now += std::chrono::milliseconds(1);
    char thread[37];
    std::snprintf(thread, sizeof thread, "%08x-2222-3333-4444-555555555555", index + 1000);
    state.recordMediaRejection(thread, kTurn, 1, now);
  }
  EXPECT_FALSE(send(begin).accepted);  // the oldest receipt went
}

TEST(ControlShapes, BearerAndTokenShapes) {
  EXPECT_TRUE(isBearerJWT("Bearer a.b.c"));
  EXPECT_FALSE(isBearerJWT("bearer a.b.c"));
  EXPECT_FALSE(isBearerJWT("Bearer a.b"));
  EXPECT_FALSE(isBearerJWT("Bearer a..c"));
  EXPECT_FALSE(isBearerJWT("Bearer a.b.c "));
  EXPECT_FALSE(isBearerJWT("Bearer  a.b.c"));
  EXPECT_TRUE(isAccessTokenShape("x." + std::string(32 * 1024 - 4, 'y') + ".z"));
  EXPECT_FALSE(isAccessTokenShape("x." + std::string(32 * 1024 - 3, 'y') + ".z"));
  EXPECT_FALSE(tokensMatch("", ""));
  EXPECT_FALSE(tokensMatch("abc", "abcd"));
  EXPECT_TRUE(tokensMatch("abc", "abc"));
}

}  // namespace
}  // namespace relay

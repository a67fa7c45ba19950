#include "app/agent_runtime/infrastructure/provenance/agent_runtime_provenance_projection.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Resolution = AgentRuntimeTurnSubmissionResolution;
using TurnUnavailability = AgentRuntimeTurnSubmissionUnavailability;
using ItemIdentity = AgentRuntimeInitialUserMessageItemIdentity;
using Acceptance = AgentRuntimeSubmissionAcceptance;

using testing::json;

AgentTurnID turnID(std::string_view text) { return *AgentTurnID::initValidatingAppServerValue(text); }

const std::string kLongClientID(129, 'c');
const std::string kLongItemID(257, 'i');

// Which generation the bus holds when the fact arrives, relative to the one the fact belongs to.
enum class Current { same, none, newer };

// What the ledger shows afterwards for the fixture's submission.
struct Untouched {};
struct Rejected {};  // the answer was an invalid authoritative response
using Expected = std::variant<Untouched, Rejected, Acceptance>;

class ProvenanceProjection : public ::testing::Test {
 protected:
  AgentRuntimeTurnSubmissionProvenanceLedger ledger{64};
  const AgentRuntimeGeneration generation{foundation::Uuid::random()};
  const VadedRequestOriginID originID{foundation::Uuid::random()};

  std::optional<AgentRuntimeGeneration> current(Current which) const {
    switch (which) {
      case Current::same: return generation;
      case Current::none: return std::nullopt;
      case Current::newer: return AgentRuntimeGeneration{foundation::Uuid::random()};
    }
    return std::nullopt;
  }
  AgentRuntimeSubmissionCandidateKey candidateKey() const {
    return {generation, {testing::thread("t"), *AgentSubmissionClientUserMessageID::make("c1")}};
  }
  AgentRuntimeSubmissionOrigin origin(AgentRuntimeMethod method) const {
    const auto kind = method == AgentRuntimeMethod::threadQueueAdd ? AgentSubmissionAttemptKind::queueAdd
                                                                   : AgentSubmissionAttemptKind::directTurn;
    return {candidateKey(), originID, "bridge", kind, AgentSubmissionSourceSnapshot::none(),
            AgentSubmissionProvenanceIntentDisposition::eligible(), method, 1};
  }
  AgentRuntimeTurnSubmissionKey turn(std::string_view id) const {
    return {generation, testing::thread("t"), turnID(id)};
  }
  const AgentRuntimeSubmissionCandidateRecord& candidate() const { return *ledger.candidate(candidateKey()); }

  // The submission "c1" answered as turn "T" and the turn started: only its first user message is missing.
  void submitAndStartTurn() {
    ledger.recordCandidate(origin(AgentRuntimeMethod::turnStart));
    ledger.recordAcceptance(originID, Acceptance::turnStartResponse(turn("T")));
    ledger.recordTurnStarted(turn("T"));
    ASSERT_EQ(ledger.resolution(turn("T")), Resolution::awaitingInitialUserMessage());
  }
  // The item identity of turn "T"'s association, if the turn is associated.
  std::optional<ItemIdentity> associatedItem() const {
    const Resolution resolution = ledger.resolution(turn("T"));
    if (resolution.provenance() == nullptr) return std::nullopt;
    return resolution.provenance()->initialUserMessageItemIdentity;
  }
};

ItemIdentity item(ItemIdentity::Case seen, std::string_view id) {
  return {seen, *AgentRuntimeUserMessageItemID::make(id)};
}

TEST_F(ProvenanceProjection, AuthoritativeAnswersBecomeAcceptanceOrInvalidResponse) {
  constexpr auto turnStart = AgentRuntimeMethod::turnStart;
  constexpr auto queueAdd = AgentRuntimeMethod::threadQueueAdd;
  const auto queued = [](std::string_view id) {
    return Acceptance::queueAddResponse(*AgentRuntimeQueuedSubmissionID::make(id));
  };
  const struct {
    const char* name;
    AgentRuntimeMethod method;
    std::string response;
    Current current;
    bool withOrigin;
    Expected expected;
  } cases[] = {
      {"turn start answer", turnStart, R"({"turn":{"id":"T","status":"inProgress"}})", Current::same, true,
       Acceptance::turnStartResponse(turn("T"))},
      {"turn start answer without turn", turnStart, R"({"thread":{}})", Current::same, true, Rejected{}},
      {"turn start answer not an object", turnStart, "[]", Current::same, true, Rejected{}},
      {"empty turn object", turnStart, R"({"turn":{}})", Current::same, true, Rejected{}},
      {"turn id not a string", turnStart, R"({"turn":{"id":7}})", Current::same, true, Rejected{}},
      {"empty turn id", turnStart, R"({"turn":{"id":""}})", Current::same, true, Rejected{}},
      {"turn id with a control character", turnStart, R"({"turn":{"id":"T\u0007"}})", Current::same, true,
       Rejected{}},
      {"turn id over 256 bytes", turnStart, R"({"turn":{"id":")" + std::string(257, 'T') + "\"}}", Current::same,
       true, Rejected{}},
      {"old-generation answer after a restart", turnStart, R"({"turn":{"id":"T"}})", Current::newer, true,
       Untouched{}},
      {"answer while no runtime runs", turnStart, R"({"turn":{"id":"T"}})", Current::none, true, Untouched{}},
      {"answer of a request without submission origin", turnStart, R"({"turn":{"id":"T"}})", Current::same, false,
       Untouched{}},
      {"queue add answer", queueAdd, R"({"queuedSubmission":{"id":"q1","clientUserMessageId":"c1"}})",
       Current::same, true, queued("q1")},
      {"client id differing by case only", queueAdd,
       R"({"queuedSubmission":{"id":"q1","clientUserMessageId":"C1"}})", Current::same, true, Rejected{}},
      {"client id missing", queueAdd, R"({"queuedSubmission":{"id":"q1"}})", Current::same, true, Rejected{}},
      {"empty queued submission id", queueAdd, R"({"queuedSubmission":{"id":"","clientUserMessageId":"c1"}})",
       Current::same, true, Rejected{}},
      {"queued submission id over 256 bytes", queueAdd,
       R"({"queuedSubmission":{"id":")" + kLongItemID + R"(","clientUserMessageId":"c1"}})", Current::same, true,
       Rejected{}},
      {"empty queued submission", queueAdd, R"({"queuedSubmission":{}})", Current::same, true, Rejected{}},
      {"turn start answer to a queue add", queueAdd, R"({"turn":{"id":"T"}})", Current::same, true, Rejected{}},
  };
  for (const auto& testCase : cases) {
    ledger.clearGenerationState();
    ledger.recordCandidate(origin(testCase.method));
    const AgentRuntimeAnsweredCommand command{testCase.method,
                                              testCase.withOrigin ? std::optional(origin(testCase.method)) : std::nullopt,
                                              generation, testing::thread("t")};
    projectCommandResponse(current(testCase.current), ledger, command, json(testCase.response));
    const AgentRuntimeSubmissionCandidateRecord& record = candidate();
    if (std::holds_alternative<Untouched>(testCase.expected)) {
      EXPECT_EQ(record, (AgentRuntimeSubmissionCandidateRecord{origin(testCase.method), std::nullopt, std::nullopt}))
          << testCase.name;
    } else if (std::holds_alternative<Rejected>(testCase.expected)) {
      EXPECT_EQ(record.acceptance, std::nullopt) << testCase.name;
      EXPECT_EQ(record.unavailability, TurnUnavailability::invalidAuthoritativeResponse) << testCase.name;
    } else {
      EXPECT_EQ(record.acceptance, std::get<Acceptance>(testCase.expected)) << testCase.name;
      EXPECT_EQ(record.unavailability, std::nullopt) << testCase.name;
    }
  }
}

TEST_F(ProvenanceProjection, OtherMethodsProveNothingAboutTheSubmission) {
  for (const auto method : {AgentRuntimeMethod::threadStart, AgentRuntimeMethod::turnSteer}) {
    ledger.clearGenerationState();
    ledger.recordCandidate(origin(AgentRuntimeMethod::turnStart));
    const AgentRuntimeAnsweredCommand command{method, origin(AgentRuntimeMethod::turnStart), generation,
                                              testing::thread("t")};
    projectCommandResponse(generation, ledger, command, json(R"({"turn":{"id":"T"}})"));
    EXPECT_EQ(candidate().acceptance, std::nullopt) << wireName(method);
    EXPECT_EQ(candidate().unavailability, std::nullopt) << wireName(method);
  }
}

// A thread "t" that is active, with its turns page around the given turns.
std::string resumeAnswer(std::string_view turns, std::string_view status = R"({"type":"active"})",
                         std::string_view thread = "t") {
  return R"({"thread":{"id":")" + std::string(thread) + R"(","status":)" + std::string(status) +
         R"(},"initialTurnsPage":{"data":[)" + std::string(turns) + "]}}";
}
std::string inProgressTurn(std::string_view id, std::string_view items) {
  return R"({"id":")" + std::string(id) + R"(","status":"inProgress","items":)" + std::string(items) + "}";
}
const std::string kUserMessage = R"({"type":"userMessage","id":"i1","clientId":"c1"})";
const std::string kCompletedTurn = R"({"id":"T0","status":"completed","items":[]})";

TEST_F(ProvenanceProjection, ResumeAnswersProjectTheirOneTurnInProgress) {
  struct Associated {};
  using Outcome = std::variant<Untouched, Associated, TurnUnavailability>;
  const struct {
    const char* name;
    std::string response;
    Outcome expected;
    Current current = Current::same;
    AgentRuntimeMethod method = AgentRuntimeMethod::threadResume;
    bool namesThread = true;
  } cases[] = {
      {"in-progress turn after a completed one",
       resumeAnswer(kCompletedTurn + "," + inProgressTurn("T", R"([{"type":"agentMessage"},)" + kUserMessage + "]")),
       Associated{}},
      {"thread not active", resumeAnswer(inProgressTurn("T", "[" + kUserMessage + "]"), R"({"type":"idle"})"),
       Untouched{}},
      {"thread status not an object", resumeAnswer(inProgressTurn("T", "[" + kUserMessage + "]"), R"("active")"),
       Untouched{}},
      {"another thread", resumeAnswer(inProgressTurn("T", "[" + kUserMessage + "]"), R"({"type":"active"})", "u"),
       Untouched{}},
      {"two turns in progress",
       resumeAnswer(inProgressTurn("T", "[" + kUserMessage + "]") + "," + inProgressTurn("T2", "[" + kUserMessage + "]")),
       Untouched{}},
      {"no turn in progress", resumeAnswer(kCompletedTurn), Untouched{}},
      {"turns page without data array", R"({"thread":{"id":"t","status":{"type":"active"}},"initialTurnsPage":{}})",
       Untouched{}},
      {"in-progress turn with invalid id", resumeAnswer(inProgressTurn("", "[" + kUserMessage + "]")), Untouched{}},
      {"old-generation answer after a restart", resumeAnswer(inProgressTurn("T", "[" + kUserMessage + "]")),
       Untouched{}, Current::newer},
      {"answer to another method", resumeAnswer(inProgressTurn("T", "[" + kUserMessage + "]")), Untouched{},
       Current::same, AgentRuntimeMethod::threadStart},
      {"resume that named no thread", resumeAnswer(inProgressTurn("T", "[" + kUserMessage + "]")), Untouched{},
       Current::same, AgentRuntimeMethod::threadResume, false},
      {"items but no user message", resumeAnswer(inProgressTurn("T", R"([{"type":"agentMessage","id":"a"}])")),
       TurnUnavailability::resumeSnapshotInitialUserMessageUnavailable},
      {"no items array", resumeAnswer(R"({"id":"T","status":"inProgress"})"),
       TurnUnavailability::resumeSnapshotInitialUserMessageUnavailable},
      {"first user message without client id, second one usable",
       resumeAnswer(inProgressTurn("T", R"([{"type":"userMessage","id":"i0"},)" + kUserMessage + "]")),
       TurnUnavailability::resumeSnapshotInitialUserMessageUnavailable},
      {"client id of 129 bytes",
       resumeAnswer(inProgressTurn("T", R"([{"type":"userMessage","id":"i1","clientId":")" + kLongClientID + "\"}]")),
       TurnUnavailability::resumeSnapshotInitialUserMessageUnavailable},
      {"item id of 257 bytes",
       resumeAnswer(inProgressTurn("T", R"([{"type":"userMessage","clientId":"c1","id":")" + kLongItemID + "\"}]")),
       TurnUnavailability::resumeSnapshotInitialUserMessageUnavailable},
  };
  for (const auto& testCase : cases) {
    ledger.clearGenerationState();
    ledger.recordCandidate(origin(AgentRuntimeMethod::turnStart));
    ledger.recordAcceptance(originID, Acceptance::turnStartResponse(turn("T")));
    const Resolution before = ledger.resolution(turn("T"));
    const std::size_t turnsBefore = ledger.turnRecordCount();
    const AgentRuntimeAnsweredCommand command{
        testCase.method, std::nullopt, generation,
        testCase.namesThread ? std::optional(testing::thread("t")) : std::nullopt};
    projectCommandResponse(current(testCase.current), ledger, command, json(testCase.response));
    if (std::holds_alternative<Untouched>(testCase.expected)) {
      EXPECT_EQ(ledger.resolution(turn("T")), before) << testCase.name;
      EXPECT_EQ(ledger.turnRecordCount(), turnsBefore) << testCase.name;
    } else if (std::holds_alternative<Associated>(testCase.expected)) {
      EXPECT_EQ(associatedItem(), item(ItemIdentity::Case::resumeProjection, "i1")) << testCase.name;
    } else {
      EXPECT_EQ(ledger.resolution(turn("T")), Resolution::unavailable(std::get<TurnUnavailability>(testCase.expected)))
          << testCase.name;
    }
  }
}

TEST_F(ProvenanceProjection, UserMessageItemsOfLiveNotifications) {
  struct Associated {};
  using Outcome = std::variant<Untouched, Associated, TurnUnavailability>;
  const std::string message = kUserMessage;
  const struct {
    const char* name;
    std::string method;
    std::string params;
    Outcome expected;
    Current current = Current::same;
    bool namesThread = true;
  } cases[] = {
      {"item started", "item/started", R"({"turnId":"T","item":)" + message + "}", Associated{}},
      {"item completed", "item/completed", R"({"turnId":"T","item":)" + message + "}", Associated{}},
      {"another notification", "item/updated", R"({"turnId":"T","item":)" + message + "}", Untouched{}},
      {"no runtime", "item/started", R"({"turnId":"T","item":)" + message + "}", Untouched{}, Current::none},
      {"no thread", "item/started", R"({"turnId":"T","item":)" + message + "}", Untouched{}, Current::same, false},
      {"params not an object", "item/started", "[]", Untouched{}},
      {"invalid turn id", "item/started", R"({"turnId":"","item":)" + message + "}", Untouched{}},
      {"turn id missing", "item/started", R"({"item":)" + message + "}", Untouched{}},
      {"empty item", "item/started", R"({"turnId":"T","item":{}})", Untouched{}},
      {"item of another type", "item/started", R"({"turnId":"T","item":{"type":"agentMessage","id":"a"}})",
       Untouched{}},
      {"empty client id", "item/started", R"({"turnId":"T","item":{"type":"userMessage","id":"i1","clientId":""}})",
       TurnUnavailability::submissionCandidateUnavailable},
      {"client id of 129 bytes", "item/started",
       R"({"turnId":"T","item":{"type":"userMessage","id":"i1","clientId":")" + kLongClientID + "\"}}",
       TurnUnavailability::submissionCandidateUnavailable},
      {"client id not a string", "item/started", R"({"turnId":"T","item":{"type":"userMessage","id":"i1","clientId":1}})",
       TurnUnavailability::submissionCandidateUnavailable},
      {"item id missing", "item/completed", R"({"turnId":"T","item":{"type":"userMessage","clientId":"c1"}})",
       TurnUnavailability::submissionCandidateUnavailable},
  };
  for (const auto& testCase : cases) {
    ledger.clearGenerationState();
    submitAndStartTurn();
    observeUserMessageItem(current(testCase.current), ledger, testCase.method,
                           testCase.namesThread ? std::optional(testing::thread("t")) : std::nullopt,
                           json(testCase.params));
    if (std::holds_alternative<Untouched>(testCase.expected)) {
      EXPECT_EQ(ledger.resolution(turn("T")), Resolution::awaitingInitialUserMessage()) << testCase.name;
      EXPECT_EQ(ledger.turnRecordCount(), 1u) << testCase.name;
    } else if (std::holds_alternative<Associated>(testCase.expected)) {
      EXPECT_EQ(associatedItem(), item(ItemIdentity::Case::liveNotification, "i1")) << testCase.name;
    } else {
      EXPECT_EQ(ledger.resolution(turn("T")), Resolution::unavailable(std::get<TurnUnavailability>(testCase.expected)))
          << testCase.name;
    }
  }
}

// The whole road of one "turn/start": the answer, the turn's start and its first user message,
// each through its projection, end in one association.
TEST_F(ProvenanceProjection, TurnStartAnswerStartAndItemAssociate) {
  ledger.recordCandidate(origin(AgentRuntimeMethod::turnStart));
  projectCommandResponse(
      generation, ledger,
      {AgentRuntimeMethod::turnStart, origin(AgentRuntimeMethod::turnStart), generation, testing::thread("t")},
      json(R"({"turn":{"id":"T"}})"));
  applyToCurrentGenerationTurn(generation, ledger, generation, testing::thread("t"), turnID("T"),
                               &AgentRuntimeTurnSubmissionProvenanceLedger::recordTurnStarted);
  observeUserMessageItem(generation, ledger, "item/started", testing::thread("t"),
                         json(R"({"turnId":"T","item":)" + kUserMessage + "}"));
  const Resolution resolution = ledger.resolution(turn("T"));
  ASSERT_NE(resolution.provenance(), nullptr);
  EXPECT_EQ(*resolution.provenance(),
            (AgentRuntimeTurnSubmissionProvenance{turn("T"), origin(AgentRuntimeMethod::turnStart),
                                                  Acceptance::turnStartResponse(turn("T")),
                                                  item(ItemIdentity::Case::liveNotification, "i1")}));
}

TEST_F(ProvenanceProjection, TurnLifecycleFactsApplyOnlyToTheCurrentGeneration) {
  using Operation = AgentRuntimeTurnLedgerOperation;
  constexpr Operation started = &AgentRuntimeTurnSubmissionProvenanceLedger::recordTurnStarted;
  constexpr Operation completed = &AgentRuntimeTurnSubmissionProvenanceLedger::recordTurnCompleted;
  const struct {
    const char* name;
    Current current;
    Operation operation;
    Resolution expected;
  } cases[] = {
      {"start in the current generation", Current::same, started, Resolution::awaitingInitialUserMessage()},
      {"start of an old generation", Current::newer, started,
       Resolution::unavailable(TurnUnavailability::turnNotObserved)},
      {"start without a runtime", Current::none, started, Resolution::unavailable(TurnUnavailability::turnNotObserved)},
      {"completion before any user message", Current::same, completed,
       Resolution::unavailable(TurnUnavailability::turnCompletedBeforeAssociation)},
      {"completion of an old generation", Current::newer, completed,
       Resolution::unavailable(TurnUnavailability::turnNotObserved)},
  };
  for (const auto& testCase : cases) {
    ledger.clearGenerationState();
    applyToCurrentGenerationTurn(current(testCase.current), ledger, generation, testing::thread("t"), turnID("T"),
                                 testCase.operation);
    EXPECT_EQ(ledger.resolution(turn("T")), testCase.expected) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern

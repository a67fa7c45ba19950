#include "browser_provider/connection_setup/browser_connection_setup_interaction.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "browser_provider/approvals/connection_setup/connection_setup_test_values.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {
namespace browser_connection_setup_interaction_test {

using namespace std::chrono_literals;
using Look = BrowserSetupConnectionObservation;
using Outcome = BrowserProgramConnectionSetupOutcome;
using Scope = BrowserProgramConnectionSetupTargetScope;
using NotObserved = BrowserSetupConnectionNotObserved;

// Connection preparation as the watch sees it: one scripted answer per look (then "not yet"), and a note
// of what each look was asked. Only the looks are used here.
class LookingPreparation final : public BrowserConnectionPreparing {
 public:
  struct Asked {
    BrowserProgramConnectionSetupRequest request;
    std::string method;
    BrowserProgramJSONValue arguments;
  };

  std::deque<std::expected<Look, BrowserProgramFailure>> looks;
  std::vector<Asked> asked;

  std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure> prepareConnection(
      std::string_view, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&) override {
    return nullptr;
  }
  std::expected<Look, BrowserProgramFailure> observeSetupConnection(
      const BrowserProgramConnectionSetupRequest& request, std::string_view method,
      const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext&,
      std::vector<BrowserProgramJSONValue>& observedConnections) override {
    asked.push_back({request, std::string(method), arguments});
    observedConnections = {foundation::JsonObject{{"look", static_cast<std::int64_t>(asked.size())}}};
    if (looks.empty()) return Look::notYet;
    auto look = std::move(looks.front());
    looks.pop_front();
    return look;
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> resolveSourceTarget(
      BrowserProgramInvocationContext&, bool, const BrowserProgramConnectionSetupRequest*) override {
    return BrowserProgramJSONValue(nullptr);
  }
  BrowserProgramJSONValue connectionWaitResult(const BrowserProgramConnectionSetupRequest&, const NotObserved&,
                                               const std::vector<BrowserProgramJSONValue>&,
                                               const BrowserProgramJSONValue&) override {
    return BrowserProgramJSONValue(nullptr);
  }
};

// One interaction on a virtual clock: the pause between looks moves the clock, the forms answer from a
// list (then accept), and cancellation comes after a given number of questions.
struct InteractionRun {
  LookingPreparation preparation;
  foundation::VirtualClock clock;
  BrowserProgramInvocationContext context{
      "5e5e5e5e-0000-4000-8000-000000000000",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
  std::deque<std::expected<Outcome, BrowserProgramFailure>> answers;
  std::vector<BrowserProgramConnectionSetupRequest> shown;
  std::optional<std::size_t> cancelledAfterChecks;
  std::size_t cancellationChecks = 0;
  std::vector<BrowserProgramJSONValue> observed;

  BrowserConnectionSetupInteraction interaction() {
    return {.preparation = preparation,
            .context = context,
            .clock = clock,
            .pause = [this](std::chrono::milliseconds duration) { clock.advance(duration); },
            .isCancelled = [this]() -> std::expected<bool, BrowserProgramFailure> {
              return cancelledAfterChecks && cancellationChecks++ >= *cancelledAfterChecks;
            },
            .requestConnectionSetup = [this](const BrowserProgramConnectionSetupRequest& request)
                -> std::expected<Outcome, BrowserProgramFailure> {
              shown.push_back(request);
              if (answers.empty()) return Outcome{Outcome::Completed{}};
              auto answer = std::move(answers.front());
              answers.pop_front();
              return answer;
            }};
  }

  std::expected<std::optional<NotObserved>, BrowserProgramFailure> prepare(
      const BrowserProgramConnectionSetupRequest& request, std::string_view method = "browser.connection.prepare",
      const BrowserProgramJSONValue& arguments = foundation::JsonObject{{"userInteraction", true}}) {
    return prepareConnectionWithUserInteraction(interaction(), request, method, arguments, observed);
  }
};

TEST(BrowserConnectionSetupInteraction, UnknownInstallationIsFirstPreparedAutomaticallyAndOneConnectionEndsIt) {
  InteractionRun run;
  run.preparation.looks = {Look::exactlyOne};
  const auto request = setup_testing::setupRequest(Scope::sourceChrome, true, "unknown");

  const auto result = run.prepare(request);

  ASSERT_TRUE(result.has_value()) << result.error().code();
  EXPECT_FALSE(result->has_value());
  ASSERT_EQ(run.shown.size(), 1u);
  const auto& automatic = run.shown[0];
  EXPECT_FALSE(automatic.userInteraction);
  EXPECT_NE(automatic.setupID, request.setupID);
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(automatic.setupID));
  EXPECT_NE(automatic.operationDigest, request.operationDigest);
  auto unchanged = automatic;
  unchanged.setupID = request.setupID;
  unchanged.operationDigest = request.operationDigest;
  unchanged.userInteraction = true;
  EXPECT_EQ(unchanged, request);
  EXPECT_EQ(run.preparation.asked.at(0).arguments, BrowserProgramJSONValue(foundation::JsonObject{{"userInteraction", false}}));
}

TEST(BrowserConnectionSetupInteraction, AutomaticDigestIsOfItsCanonicalBinding) {
  const auto request = setup_testing::setupRequest(Scope::sourceChrome, true, "unknown");

  const auto automatic = automaticPreparationRequest(request).value();

  const std::string binding =
      R"({"connectionInventoryDigest":")" + std::string(64, 'c') +
      R"(","installation":{"profile":"Person 1","reason":"extensionMissing","status":"unknown","version":""},)"
      R"("invocation":{"runtimeGeneration":"9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d","threadId":"thread-1","turnId":"turn-1"},)"
      R"("method":"browser.connection.prepare","programSubcallId":"3e1f0c2d-5b4a-4978-8c6d-0e1f2a3b4c5d","schemaVersion":2,)"
      R"("setupId":")" + automatic.setupID +
      R"(","source":{"activationId":"7d3f5a10-94b2-4c6e-8a1d-2f0b9c4e6a57","bundleIdentifier":"com.google.Chrome",)"
      R"("nativeWindowId":4000000000,"processId":4242},"targetScope":"source_chrome","userInteraction":false})";
  EXPECT_EQ(automatic.operationDigest, foundation::sha256Hex(binding));
}

TEST(BrowserConnectionSetupInteraction, AutomaticPreparationWithoutAConnectionFallsBackToTheGuidedForm) {
  InteractionRun run;
  const auto request = setup_testing::setupRequest(Scope::general, true, "unknown");
  const auto started = run.clock.now();

  const auto result = run.prepare(request);

  ASSERT_TRUE(result.has_value()) << result.error().code();
  EXPECT_EQ(*result, (NotObserved{"targetConnectionObservationTimedOut", "timedOut"}));
  ASSERT_EQ(run.shown.size(), 2u);
  EXPECT_FALSE(run.shown[0].userInteraction);
  EXPECT_EQ(run.shown[1], request);
  EXPECT_EQ(run.clock.now() - started, 45s + 120s);
  // A look every 0.25 s from the start of each window, none at its end.
  EXPECT_EQ(run.preparation.asked.size(), 180u + 480u);
  EXPECT_EQ(run.preparation.asked.back().request, request);
  EXPECT_EQ(run.observed, (std::vector<BrowserProgramJSONValue>{foundation::JsonObject{{"look", 660}}}));
}

TEST(BrowserConnectionSetupInteraction, AutomaticWatchThatCannotDecideAlsoFallsBack) {
  InteractionRun run;
  run.preparation.looks = {Look::notYet, Look::otherwise, Look::exactlyOne};
  const auto request = setup_testing::setupRequest(Scope::general, true, "unknown");

  const auto result = run.prepare(request);

  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(run.shown.size(), 2u);
  EXPECT_EQ(run.preparation.asked.size(), 3u);
}

TEST(BrowserConnectionSetupInteraction, WatchWindowFollowsTheRequest) {
  struct Case {
    const char* name;
    bool userInteraction;
    const char* status;
    std::optional<NotObserved> result;
    std::chrono::milliseconds elapsed;
    std::size_t looks;
  };
  for (const auto& [name, userInteraction, status, result, elapsed, looks] : {
           Case{"guided", true, "missing", NotObserved{"targetConnectionObservationTimedOut", "timedOut"}, 120s, 480},
           Case{"unguided", false, "disabled", NotObserved{"targetConnectionObservationTimedOut", "timedOut"}, 45s, 180},
           Case{"unguided, extension missing", false, "missing",
                NotObserved{"targetConnectionNotObserved", "singleObservation"}, 0s, 1},
       }) {
    SCOPED_TRACE(name);
    InteractionRun run;
    const auto started = run.clock.now();
    const auto outcome = run.prepare(setup_testing::setupRequest(Scope::general, userInteraction, status));
    ASSERT_TRUE(outcome.has_value()) << outcome.error().code();
    EXPECT_EQ(*outcome, result);
    EXPECT_EQ(run.clock.now() - started, elapsed);
    EXPECT_EQ(run.preparation.asked.size(), looks);
    EXPECT_EQ(run.shown.size(), 1u);
  }
}

TEST(BrowserConnectionSetupInteraction, ALookThatSeesTheConnectionOrCannotDecideLetsTheCallProceed) {
  for (const auto last : {Look::exactlyOne, Look::otherwise}) {
    InteractionRun run;
    run.preparation.looks = {Look::notYet, Look::notYet, last};
    const auto outcome = run.prepare(setup_testing::setupRequest(Scope::general, true));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->has_value());
    EXPECT_EQ(run.preparation.asked.size(), 3u);
  }
}

TEST(BrowserConnectionSetupInteraction, LooksOfAnotherMethodAreGivenTheCallsOwnArguments) {
  InteractionRun run;
  run.preparation.looks = {Look::exactlyOne};
  const BrowserProgramJSONValue arguments = foundation::JsonObject{{"url", "https://example.test/"}};

  ASSERT_TRUE(run.prepare(setup_testing::setupRequest(Scope::general, true), "browser.tabs.new", arguments).has_value());

  EXPECT_EQ(run.preparation.asked.at(0).method, "browser.tabs.new");
  EXPECT_EQ(run.preparation.asked.at(0).arguments, arguments);
}

TEST(BrowserConnectionSetupInteraction, RefusedFormsEndTheRunWithTheDigestOfTheRequestShown) {
  const auto guided = setup_testing::setupRequest(Scope::sourceChrome, true, "missing");
  const auto unknown = setup_testing::setupRequest(Scope::sourceChrome, true, "unknown");
  struct Case {
    const char* name;
    BrowserProgramConnectionSetupRequest request;
    Outcome answer;
    std::function<BrowserProgramFailure(const BrowserProgramConnectionSetupRequest& shown)> failure;
  };
  const std::vector<Case> cases{
      {"declined", guided, Outcome{Outcome::Declined{}},
       [](const auto& shown) { return BrowserProgramFailure::browserSetupDeclined(Scope::sourceChrome, shown.operationDigest); }},
      {"cancelled", guided, Outcome{Outcome::Cancelled{}},
       [](const auto& shown) { return BrowserProgramFailure::browserSetupCancelled(Scope::sourceChrome, shown.operationDigest); }},
      {"failed", guided, Outcome{Outcome::DeclinedWithFailure{"chrome.notRunning", "no process"}},
       [](const auto& shown) { return shown.connectionPreparationFailure("chrome.notRunning", "no process"); }},
      {"automatic declined", unknown, Outcome{Outcome::Declined{}},
       [](const auto& shown) { return BrowserProgramFailure::browserSetupDeclined(Scope::sourceChrome, shown.operationDigest); }},
      {"automatic cancelled", unknown, Outcome{Outcome::Cancelled{}},
       [](const auto& shown) { return BrowserProgramFailure::browserSetupCancelled(Scope::sourceChrome, shown.operationDigest); }},
  };
  for (const auto& [name, request, answer, failure] : cases) {
    SCOPED_TRACE(name);
    InteractionRun run;
    run.answers = {answer};
    const auto outcome = run.prepare(request);
    ASSERT_FALSE(outcome.has_value());
    ASSERT_EQ(run.shown.size(), 1u);
    EXPECT_EQ(outcome.error(), failure(run.shown[0]));
    EXPECT_TRUE(run.preparation.asked.empty());
  }
}

TEST(BrowserConnectionSetupInteraction, AutomaticPreparationRefusesAMalformedBindingThatTheGuidedFormDoesNotCheck) {
  struct Case {
    const char* name;
    std::function<void(BrowserProgramConnectionSetupRequest&)> spoil;
  };
  const std::vector<Case> cases{
      {"digest of 63 digits", [](auto& r) { r.connectionInventoryDigest.pop_back(); }},
      {"upper-case digest", [](auto& r) { r.connectionInventoryDigest[0] = 'C'; }},
      {"subcall not a UUID", [](auto& r) { r.programSubcallID = "subcall-1"; }},
      {"runtime generation not a UUID", [](auto& r) { r.invocationBinding.runtimeGeneration = "generation"; }},
      {"general with a source", [](auto& r) { r.source = setup_testing::setupSource(); }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    auto unknown = setup_testing::setupRequest(Scope::general, true, "unknown");
    spoil(unknown);
    auto missing = unknown;
    missing.installation.status = "missing";
    InteractionRun automaticRun;
    InteractionRun guidedRun;
    guidedRun.preparation.looks = {Look::exactlyOne};

    const auto refused = automaticRun.prepare(unknown);
    const auto shown = guidedRun.prepare(missing);

    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), BrowserProgramFailure::workerProtocolViolation("browser setup request binding invalid"));
    EXPECT_TRUE(automaticRun.shown.empty());
    EXPECT_TRUE(shown.has_value());
    EXPECT_EQ(guidedRun.shown.size(), 1u);
  }
  auto sourceless = setup_testing::setupRequest(Scope::sourceChrome, true, "unknown");
  sourceless.source.reset();
  EXPECT_FALSE(automaticPreparationRequest(sourceless).has_value());
}

TEST(BrowserConnectionSetupInteraction, AutomaticRequestKeepsThePageEvidenceOnlyWhileItMatchesTheSource) {
  auto request = setup_testing::setupRequest(Scope::sourceChrome, true, "unknown");
  request.sourcePageBeforePreparation =
      BrowserProgramConnectionSetupPageEvidence{setup_testing::setupSource(), "Inbox", "https://mail.example/"};
  EXPECT_EQ(automaticPreparationRequest(request)->sourcePageBeforePreparation, request.sourcePageBeforePreparation);

  request.sourcePageBeforePreparation->source.processIdentifier = 1;
  EXPECT_FALSE(automaticPreparationRequest(request)->sourcePageBeforePreparation.has_value());
}

TEST(BrowserConnectionSetupInteraction, CancellationIsSeenBeforeTheFormAndBeforeEveryLook) {
  struct Case {
    const char* name;
    const char* status;
    std::size_t checksBeforeCancel;
    std::size_t formsShown;
    std::size_t looks;
  };
  for (const auto& [name, status, checksBeforeCancel, formsShown, looks] : {
           Case{"before the form", "missing", 0, 0, 0},
           Case{"before the first look", "missing", 1, 1, 0},
           Case{"during the watch", "missing", 5, 1, 4},
           Case{"before the automatic form", "unknown", 0, 0, 0},
           Case{"during the automatic watch", "unknown", 3, 1, 2},
       }) {
    SCOPED_TRACE(name);
    InteractionRun run;
    run.cancelledAfterChecks = checksBeforeCancel;
    const auto outcome = run.prepare(setup_testing::setupRequest(Scope::general, true, status));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), BrowserProgramFailure::programCancelled());
    EXPECT_EQ(run.shown.size(), formsShown);
    EXPECT_EQ(run.preparation.asked.size(), looks);
  }
}

TEST(BrowserConnectionSetupInteraction, FailuresOfALookOrAFormEndTheOperation) {
  const auto lookFailure = BrowserProgramFailure::stalePageReference("connection-setup-source-changed");
  InteractionRun looking;
  looking.preparation.looks = {Look::notYet, std::unexpected(lookFailure)};
  const auto looked = looking.prepare(setup_testing::setupRequest(Scope::general, true));
  ASSERT_FALSE(looked.has_value());
  EXPECT_EQ(looked.error(), lookFailure);

  const auto formFailure = BrowserProgramFailure::formElicitationUnsupported();
  InteractionRun asking;
  asking.answers = {std::unexpected(formFailure)};
  const auto asked = asking.prepare(setup_testing::setupRequest(Scope::general, true));
  ASSERT_FALSE(asked.has_value());
  EXPECT_EQ(asked.error(), formFailure);
}

}  // namespace browser_connection_setup_interaction_test
}  // namespace browser_provider

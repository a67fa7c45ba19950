// The accessibility owner's own answers, all given before any connection is acquired: methods without an
// entry, the exact key sets of the token calls and the state read, and the calls that need the stores only
// (bind, discard).
#include "browser_provider/accessibility/service/accessibility_owner.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

class AXUnreachedConnections final : public BrowserConnectionAcquiring {
 public:
  std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure> acquireCachedConnection(
      const BrowserConnectionBrokerTarget&) override {
    ADD_FAILURE() << "a connection was acquired";
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable("connection"));
  }
  CorvaneZurireviBrowserConnectionBrokerClient& brokerClient() override {
    throw std::logic_error("the broker client was asked for");
  }
};

Json axTabTarget(std::int64_t tabID = 7) {
  return JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}, {"tabId", tabID}};
}

// One frame and one button of tab 7, committed under its token.
std::string commitAXButtonCapture(BrowserAXCanonicalRevisionStore& store, const BrowserAXScope& scope) {
  BrowserAXCanonicalReadResult read;
  read.target = scope.target;
  read.capture.tabID = scope.target.tabID;
  read.topology = BrowserAXCaptureTopology(
      {{"F0", "L0", std::nullopt, BrowserAXSource::rootTab(scope.target.tabID), std::nullopt, std::nullopt}});
  read.frames.entries = {{{"F0", "L0", "https://site-a.test/", true}, std::nullopt}};
  BrowserAXCanonicalNode button;
  button.nodeID = "tab:7:F0:1";
  button.frameID = "F0";
  button.backendDOMNodeID = 42;
  button.accessibilityNodeID = "1";
  button.role = Json("button");
  read.capture.nodes.push_back(button);
  const std::string token = store.stage(scope.sessionID, "run-1", std::move(read))->token;
  store.activate(scope, token, *store.takePending(token, scope));
  return token;
}

class AccessibilityOwnerTest : public ::testing::Test {
 protected:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(std::string_view method, const Json& arguments) {
    const BrowserOwnedCall owned{.method = method,
                                 .arguments = arguments,
                                 .invocation = invocation_.get(),
                                 .connection = nullptr,
                                 .connections = connections_};
    return owner_->execute(owned);
  }
  // The refusal's message, stale reason or code.
  std::string refusal(std::string_view method, const Json& arguments) {
    auto result = call(method, arguments);
    if (result) return "succeeded";
    switch (result.error().kind()) {
      case BrowserProgramFailure::Case::workerProtocolViolation:
      case BrowserProgramFailure::Case::stalePageReference:
      case BrowserProgramFailure::Case::browserMethodUnavailable:
        return result.error().payloadAs<std::string>();
      default:
        return result.error().code();
    }
  }
  BrowserAXScope scope(std::int64_t tabID = 7) const {
    return {invocation_->toolCallContext().browserSessionID.rawValue(), page_state_testing::pageTab(tabID)};
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  AccessibilityServices services_{std::make_shared<foundation::SystemClock>()};
  std::shared_ptr<BrowserCallOwner> owner_ = makeAccessibilityOwner(services_);
  AXUnreachedConnections connections_;
};

TEST_F(AccessibilityOwnerTest, MethodsWithoutAnEntryAnswerUnavailable) {
  // Every method the routing table gives this owner has an entry; one it does not know is named back.
  constexpr std::string_view kUnknown = "browser.page.axNotInTheTable";
  EXPECT_EQ(refusal(kUnknown, Json(JsonObject{{"target", axTabTarget()}})), kUnknown);
  auto approval = owner_->prepareApproval(kUnknown, Json(JsonObject{}), "subcall-1", *invocation_, connections_);
  ASSERT_FALSE(approval);
  EXPECT_EQ(approval.error(), BrowserProgramFailure::browserMethodUnavailable(std::string(kUnknown)));
}

TEST_F(AccessibilityOwnerTest, ArgumentsAreCheckedBeforeAnyConnection) {
  struct Case {
    std::string_view method;
    Json arguments;
    std::string_view refusal;
  };
  constexpr std::string_view kInvalid = "canonical AX internal arguments invalid";
  const Json target = axTabTarget();
  const Case cases[] = {
      {"browser.page.axCanonicalStage", Json(JsonObject{{"target", target}, {"captureToken", "t"}}), kInvalid},
      {"browser.page.axCanonicalStage", Json(JsonObject{}), kInvalid},
      {"browser.page.axCanonicalCommit", Json(JsonObject{{"target", target}}), kInvalid},
      {"browser.page.axCanonicalCommit", Json(JsonObject{{"target", target}, {"captureToken", 5}}), kInvalid},
      {"browser.page.axCanonicalCommit", Json(JsonObject{{"target", target}, {"captureToken", "t"}, {"x", 1}}),
       kInvalid},
      {"browser.page.axCanonicalCommit", Json(JsonObject{{"target", 1}, {"captureToken", "t"}}),
       "page.axCanonicalCommit target arguments invalid"},
      {"browser.page.axCanonicalDiscard", Json(JsonObject{}), kInvalid},
      {"browser.page.axCanonicalDiscard", Json("t"), kInvalid},
      {"browser.page.axCanonicalBind",
       Json(JsonObject{{"target", target}, {"captureToken", "t"}, {"identity", "i"}, {"valueSettable", "yes"}}),
       kInvalid},
      {"browser.page.axCanonicalBind", Json(JsonObject{{"target", target}, {"captureToken", "t"}}), kInvalid},
      {"browser.page.axCanonicalBind", Json(JsonObject{{"target", target}, {"captureToken", "t"}, {"identity", 3}}),
       kInvalid},
      {"browser.page.axCanonicalBind",
       Json(JsonObject{{"target", target}, {"captureToken", "t"}, {"identity", "i"}, {"pages", 1}}), kInvalid},
      {"browser.page.axCanonicalBind",
       Json(JsonObject{{"target", JsonObject{}}, {"captureToken", "t"}, {"identity", "i"}}),
       "page.axCanonicalBind target arguments invalid"},
      {"browser.page.axState", Json(JsonObject{{"target", target}, {"disableDiffing", "yes"}}),
       "page.inspect disableDiffing must be boolean"},
      {"browser.page.axState", Json(JsonObject{{"target", 2}}), "page.inspect target arguments invalid"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(refusal(testCase.method, testCase.arguments), testCase.refusal)
        << testCase.method << " " << encodedData(testCase.arguments).value_or("");
  }
}

TEST_F(AccessibilityOwnerTest, DiscardAnswersWhetherItRemovedAPendingCapture) {
  const auto discard = [&](std::string token, std::int64_t tabID) {
    return call("browser.page.axCanonicalDiscard",
                Json(JsonObject{{"target", axTabTarget(tabID)}, {"captureToken", std::move(token)}}));
  };
  EXPECT_EQ(*discard("ax-capture-unknown", 7), Json(JsonObject{{"discarded", false}}));
  const std::string committed = commitAXButtonCapture(*services_.canonicalAXRevisions, scope());
  EXPECT_EQ(*discard(committed, 7), Json(JsonObject{{"discarded", false}}));
}

TEST_F(AccessibilityOwnerTest, BindHandsOutConsecutiveIndicesEachReplacingTheLast) {
  const auto bind = [&](const std::string& token, JsonObject extra = {}) {
    extra.emplace("target", axTabTarget());
    extra.emplace("captureToken", token);
    extra.emplace("identity", "1:7|0:|2:42");
    return call("browser.page.axCanonicalBind", Json(std::move(extra)));
  };
  EXPECT_EQ(refusal("browser.page.axCanonicalBind",
                    Json(JsonObject{{"target", axTabTarget()}, {"captureToken", "ax-capture-x"}, {"identity", "i"}})),
            "canonical-AX-active-capture-or-identity-mismatch");
  const std::string token = commitAXButtonCapture(*services_.canonicalAXRevisions, scope());
  auto first = bind(token);
  auto second = bind(token, {{"valueSettable", false}});
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, Json(JsonObject{{"internalIndex", std::int64_t{0}}}));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), BrowserProgramFailure::stalePageReference("canonical-AX-renderer-value-not-settable"));
  auto third = bind(token);
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, Json(JsonObject{{"internalIndex", std::int64_t{1}}}));
  EXPECT_FALSE(services_.axRevisions->binding(scope(), 0));
  auto bound = services_.axRevisions->binding(scope(), 1);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->snapshotID, token);
  EXPECT_EQ(bound->elementReference, "1:7|0:|2:42");
  EXPECT_EQ(bound->mainFrame.url, "https://site-a.test/");
}

}  // namespace
}  // namespace browser_provider
